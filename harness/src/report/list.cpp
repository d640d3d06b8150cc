/*
 * Builds the listing as one string in two passes, tests and then benchmarks. Each entry that the
 * selection accepts by its name and labels is appended through one shared template, as a bare name
 * or as a JSON object, and the result is empty when nothing is selected.
 */
#include "list.h"

#include <string_view>

#include "json_writer.h"

namespace harness::detail {

namespace {

// `kind` serves only the JSON form, as the key that holds the name.
template <typename Entry>
void AppendEntry(std::string& out, std::string_view kind, const Entry& entry,
                 bool json) {
  if (json) {
    JsonObject(out)
        .String("action", "list")
        .String(kind, entry.name)
        .String("file", entry.file == nullptr ? "" : entry.file)
        .Integer("line", entry.line)
        .Strings("labels", entry.labels.Names())
        .EndLine();
    return;
  }
  out.append(entry.name);
  out.push_back('\n');
}

}  // namespace

std::string ListNames(const Suite& suite, const Selection& selection,
                      bool json) {
  std::string out;
  for (const Test& test : suite.Tests()) {
    if (selection.SelectsEntry(test.name, test.labels.Names())) {
      AppendEntry(out, "test", test, json);
    }
  }
  for (const Benchmark& benchmark : suite.Benchmarks()) {
    if (selection.SelectsEntry(benchmark.name, benchmark.labels.Names())) {
      AppendEntry(out, "benchmark", benchmark, json);
    }
  }
  return out;
}

}  // namespace harness::detail
