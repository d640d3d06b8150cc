#include "harness/suite.h"

#include <cstdio>
#include <cstdlib>

#include "registry.h"

namespace harness {

namespace detail {

namespace {

const Suite*& Slot() {
  static const Suite* suite = nullptr;
  return suite;
}

}  // namespace

const Suite* RegisteredSuite() { return Slot(); }

}  // namespace detail

Suite::Suite(std::string_view package_path, std::initializer_list<Test> tests,
             std::initializer_list<Benchmark> benchmarks)
    : package_path_(package_path), tests_(tests), benchmarks_(benchmarks) {
  const Suite*& slot = detail::Slot();
  if (slot != nullptr) {
    std::fprintf(stderr,
                 "%s:%d: harness: a second harness::Suite (\"%.*s\") was "
                 "declared; an executable holds exactly one\n",
                 __FILE__, __LINE__, static_cast<int>(package_path.size()),
                 package_path.data());
    std::abort();
  }
  slot = this;
}

}  // namespace harness
