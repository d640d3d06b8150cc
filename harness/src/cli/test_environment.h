// What a test runner such as Bazel, or a CI service, tells a suite through
// the environment.
//
// Each variable is read only when it is set to a non-empty value; a suite run
// by hand sees none of them and behaves as before:
//   TEST_TOTAL_SHARDS, TEST_SHARD_INDEX   run one shard of the tests (shard.h);
//                                         both or neither
//   TEST_SHARD_STATUS_FILE                touched to say sharding is supported
//   XML_OUTPUT_FILE                       where the JUnit report goes
//   TEST_PREMATURE_EXIT_FILE              exists while the run has not ended
//                                         normally
//   TESTBRIDGE_TEST_ONLY                  the -test.run pattern when none is
//                                         given on the command line
//   GITHUB_WORKSPACE                      the checkout that the paths of CI
//                                         annotations are relative to
// The command line wins over the environment where both say the same thing.
#ifndef HARNESS_SRC_TEST_ENVIRONMENT_H_
#define HARNESS_SRC_TEST_ENVIRONMENT_H_

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "shard.h"

namespace harness::detail {

struct TestEnvironment {
  std::optional<Shard> shard;
  std::string shard_status_file;
  std::string xml_output_file;
  std::string premature_exit_file;
  std::optional<std::string> test_only;
  std::string github_workspace;
};

// Reads the variables from `environment`, a list of "NAME=value" strings
// such as `environ`. Returns nullopt and sets `error` (one line, naming the
// variables and their values) when the sharding variables are invalid.
std::optional<TestEnvironment> ReadTestEnvironment(
    std::span<const char* const> environment, std::string& error);

}  // namespace harness::detail

#endif  // HARNESS_SRC_TEST_ENVIRONMENT_H_
