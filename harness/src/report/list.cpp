/*
 * Walks the suite's tests and then its benchmarks and appends each name the selection accepts to
 * one string, which stays empty when nothing matches.
 */
#include "list.h"

#include <string_view>

#include "json_writer.h"

namespace harness::detail {

namespace {

void AppendName(std::string& out, std::string_view kind, std::string_view name,
                bool json) {
  if (json) {
    // `kind` is the key that holds the name, so the callers' words appear in the output.
    JsonObject(out).String("action", "list").String(kind, name).EndLine();
    return;
  }
  out.append(name);
  out.push_back('\n');
}

}  // namespace

std::string ListNames(const Suite& suite, const Selection& selection,
                      bool json) {
  std::string out;
  for (const Test& test : suite.Tests()) {
    if (selection.Selects(test.name)) AppendName(out, "test", test.name, json);
  }
  for (const Benchmark& benchmark : suite.Benchmarks()) {
    if (selection.Selects(benchmark.name)) {
      AppendName(out, "benchmark", benchmark.name, json);
    }
  }
  return out;
}

}  // namespace harness::detail
