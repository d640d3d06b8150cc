/*
 * Scans the "NAME=value" list once for each variable and gathers the values in a TestEnvironment.
 * The sharding pair is handled first and is the only part that can refuse the input. Lookup
 * returns an empty view both for a missing name and for an empty value, so the two are treated
 * alike.
 */
#include "test_environment.h"

#include "quote.h"

namespace harness::detail {

namespace {

// The value of `name`, or empty when it is not set. The last entry wins, as
// getenv's does not promise but every shell's export does.
std::string_view Lookup(std::span<const char* const> environment,
                        std::string_view name) {
  std::string_view value;
  for (const char* entry : environment) {
    if (entry == nullptr) continue;
    const std::string_view text = entry;
    // The size test makes reading text[name.size()] valid, and the '=' there stops XML_OUTPUT_FILE
    // from matching "XML_OUTPUT_FILE_X=/no".
    if (text.size() > name.size() && text.starts_with(name) &&
        text[name.size()] == '=') {
      value = text.substr(name.size() + 1);
    }
  }
  return value;
}

}  // namespace

std::optional<TestEnvironment> ReadTestEnvironment(
    std::span<const char* const> environment, std::string& error) {
  TestEnvironment result;
  const std::string_view total = Lookup(environment, "TEST_TOTAL_SHARDS");
  const std::string_view index = Lookup(environment, "TEST_SHARD_INDEX");
  if (!total.empty() || !index.empty()) {
    const std::string shown = "TEST_SHARD_INDEX=" + Quote(index) +
                              " TEST_TOTAL_SHARDS=" + Quote(total);
    if (total.empty() || index.empty()) {
      error = "invalid sharding " + shown + ": both must be set";
      return std::nullopt;
    }
    Shard shard;
    if (std::optional<std::string> reason = ParseShard(index, total, shard)) {
      error = "invalid sharding " + shown + ": " + *reason;
      return std::nullopt;
    }
    result.shard = shard;
  }
  // Lookup's views point into the environment's own strings; assigning them to std::string members
  // copies them, so the result stands on its own.
  result.shard_status_file = Lookup(environment, "TEST_SHARD_STATUS_FILE");
  result.xml_output_file = Lookup(environment, "XML_OUTPUT_FILE");
  result.premature_exit_file = Lookup(environment, "TEST_PREMATURE_EXIT_FILE");
  if (std::string_view only = Lookup(environment, "TESTBRIDGE_TEST_ONLY");
      !only.empty()) {
    result.test_only = std::string(only);
  }
  result.github_workspace = Lookup(environment, "GITHUB_WORKSPACE");
  return result;
}

}  // namespace harness::detail
