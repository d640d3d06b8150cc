// Every part of parallel.h, under the strict warnings of strict_headers.sh.
#include <cstdint>

#include "harness/parallel.h"

std::int64_t UsesParallel(std::int64_t n) {
  harness::detail::ParallelWork work;
  work.n = n;
  work.batch = 4;
  harness::ParallelIterator it(work);
  std::int64_t iterations = 0;
  while (it.Next()) ++iterations;
  return iterations;
}
