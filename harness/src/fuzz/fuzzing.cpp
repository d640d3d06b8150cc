// The fuzz concern's side of the main sequence (fuzzing.h).
#include "fuzzing.h"

#include <cstdlib>
#include <optional>

#include "fuzz_driver.h"
#include "fuzz_engine.h"
#include "fuzz_files.h"
#include "fuzz_target.h"
#include "pattern.h"
#include "quote.h"

namespace harness::detail {

// A pattern can select several targets, yet only one can be fuzzed, so a name comes back only when
// exactly one registered target matches. Every other outcome is nullopt with `error` set.
std::optional<std::string> SelectFuzzTarget(std::string_view pattern,
                                            std::string& error) {
  if (!FuzzEngineLinked()) {
    error =
        "testing: -test.fuzz needs libFuzzer, which this executable "
        "does not link: build it with clang and harness_add_suite's FUZZ "
        "option";
    return std::nullopt;
  }
  std::string why;
  const std::optional<NameFilter> filter =
      NameFilter::Compile(pattern, "-test.fuzz", why);
  if (!filter) {
    error = "testing: invalid regexp for " + why;
    return std::nullopt;
  }
  std::vector<std::string_view> matches;
  for (const FuzzTarget* target : RegisteredFuzzTargets()) {
    if (filter->Selects(target->name)) matches.push_back(target->name);
  }
  if (matches.size() == 1) return std::string(matches.front());
  if (matches.empty()) {
    error = "testing: -test.fuzz=" + Quote(pattern) + " matches no fuzz target";
    return std::nullopt;
  }
  error = "testing: -test.fuzz=" + Quote(pattern) +
          " matches more than one fuzz target:";
  // With FuzzA and FuzzB matching, the message ends "target: FuzzA FuzzB", so the user can narrow
  // the pattern.
  for (std::string_view name : matches) {
    error += " ";
    error += name;
  }
  return std::nullopt;
}

// The target is looked up again by its exact name; if none has it, `file` and `line` keep their
// defaults.
int FuzzOneTarget(const FuzzRunSettings& settings, Reporter& reporter) {
  FuzzingSettings fuzzing;
  fuzzing.target = settings.target;
  for (const FuzzTarget* target : RegisteredFuzzTargets()) {
    if (target->name == settings.target) {
      fuzzing.file = target->file;
      fuzzing.line = target->line;
    }
  }
  // This link names the running binary itself, so it holds whatever relative path or working
  // directory the run was started with.
  fuzzing.executable = "/proc/self/exe";
  fuzzing.args = settings.args;
  fuzzing.max_inputs = settings.max_inputs;
  fuzzing.max_time = settings.max_time;
  fuzzing.minimise_time = settings.minimise_time;
  // getenv gives null for an unset variable, which must not become a C++ string, so unset and
  // empty both arrive as "".
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  const char* home = std::getenv("HOME");
  fuzzing.cache_directory = FuzzCacheDirectory(
      settings.cache_flag, settings.package, settings.target,
      xdg != nullptr ? xdg : "", home != nullptr ? home : "");
  return RunFuzzing(fuzzing, reporter);
}

}  // namespace harness::detail
