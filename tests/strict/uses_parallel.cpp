// Every part of parallel.h, under the strict warnings of strict_headers.sh.
#include <cstdint>

#include "harness/parallel.h"

std::int64_t UsesParallel(harness::ParallelIterator& it) {
  std::int64_t iterations = 0;
  while (it.Next()) ++iterations;
  return iterations;
}
