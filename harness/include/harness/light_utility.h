// std::move, std::forward, std::index_sequence and std::tuple_size for the
// public headers, without the rest of <utility> (std::pair and its
// comparisons), which a test file that wants them includes itself.
#ifndef HARNESS_LIGHT_UTILITY_H_
#define HARNESS_LIGHT_UTILITY_H_

#if __has_include(<bits/utility.h>)
#include <bits/utility.h>
#else
#include <utility>
#endif

#endif  // HARNESS_LIGHT_UTILITY_H_
