// -test.list: the names of a suite's tests and then of its benchmarks that a
// pattern selects, in registry order, without running anything.
//
// The text form is one name per line, for people and scripts alike. With
// -test.v=json each name is an event of its own, with the place of its
// declaration (the file as the compiler was given it) and its labels,
//   {"action":"list","test":"TestParse","file":"/src/parse_test.cpp",
//    "line":12,"labels":["fast"]}
//   {"action":"list","benchmark":"BenchmarkParse",...}
// so that a tool (the CMake suite function's test discovery, an editor) can
// tell the two kinds apart whatever their names and show each at its source
// line.
#ifndef HARNESS_SRC_LIST_H_
#define HARNESS_SRC_LIST_H_

#include <string>

#include "harness/suite.h"
#include "selection.h"

namespace harness::detail {

// The listing of the names that `selection` selects.
std::string ListNames(const Suite& suite, const Selection& selection,
                      bool json);

}  // namespace harness::detail

#endif  // HARNESS_SRC_LIST_H_
