/*
 * Gathers the log entries made while a registered routine runs and, if it fails, writes them to
 * standard error as workflow commands. A start at depth 0 empties the list, Add appends to it
 * under the mutex, and the end at depth 0 takes it and writes. Nested routines that fail only
 * leave their names behind, which decide at that end whether their entries are written too.
 */
#include "github_annotations.h"

#include <utility>

#include "bench_format.h"
#include "standard_streams.h"

namespace harness::detail {

namespace {

// Appends `text` escaped as a workflow command's message or, with
// `property`, as a property value.
void AppendEscaped(std::string& out, std::string_view text, bool property) {
  // One pass over the input, so the percent signs added here are not escaped again: "%0A" becomes
  // "%250A".
  for (char c : text) {
    switch (c) {
      case '%':
        out += "%25";
        break;
      case '\r':
        out += "%0D";
        break;
      case '\n':
        out += "%0A";
        break;
      case ':':
        out += property ? "%3A" : ":";
        break;
      case ',':
        out += property ? "%2C" : ",";
        break;
      default:
        out.push_back(c);
    }
  }
}

// Add expects the slash right after the workspace, so "/work//" has to become "/work"; a lone "/"
// stays.
std::string WithoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.ends_with('/')) path.pop_back();
  return path;
}

}  // namespace

std::string GithubErrorCommand(std::string_view file, int line,
                               std::string_view title,
                               std::string_view message) {
  std::string command = "::error";
  // A space precedes the first property and a comma each later one, whichever property comes
  // first.
  char separator = ' ';
  const auto property = [&](std::string_view name, std::string_view value) {
    command.push_back(separator);
    separator = ',';
    command.append(name).push_back('=');
    AppendEscaped(command, value, /*property=*/true);
  };
  if (!file.empty()) {
    property("file", file);
    if (line > 0) property("line", std::to_string(line));
  }
  if (!title.empty()) property("title", title);
  command += "::";
  AppendEscaped(command, message, /*property=*/false);
  command.push_back('\n');
  return command;
}

GithubAnnotations::GithubAnnotations(std::string workspace)
    : workspace_(WithoutTrailingSlashes(std::move(workspace))) {}

void GithubAnnotations::Add(const LogEntry& made) {
  // The line feed that ends every entry is not part of the message.
  std::string_view message = made.message;
  if (message.ends_with('\n')) message.remove_suffix(1);
  const int line = made.line;
  std::string_view path = made.file == nullptr ? "" : made.file;
  // With the workspace "/w/repo", "/w/repo/src/a.cpp" becomes "src/a.cpp", while "/w/repo2/a.cpp"
  // stays whole because no slash follows the prefix. The size check keeps the index in range.
  if (!workspace_.empty() && path.starts_with(workspace_) &&
      path.size() > workspace_.size() && path[workspace_.size()] == '/') {
    path.remove_prefix(workspace_.size() + 1);
  }
  // The entry outlives this call, so it owns its strings; they are copied before the lock is
  // taken.
  Entry entry{std::string(made.routine), std::string(path), line,
              std::string(message)};
  std::lock_guard lock(mutex_);
  entries_.push_back(std::move(entry));
}

void GithubAnnotations::Begin() {
  std::lock_guard lock(mutex_);
  entries_.clear();
}

void GithubAnnotations::ChildEnded(const RoutineEnd& end) {
  if (end.outcome == Outcome::kFail) {
    failed_children_.emplace(end.name);
  }
}

void GithubAnnotations::End(std::string_view name, std::string_view title,
                            Outcome outcome) {
  std::vector<Entry> entries;
  {
    // Swapping under the lock leaves the list empty and lets the commands be built and written
    // without it.
    std::lock_guard lock(mutex_);
    entries.swap(entries_);
  }
  std::set<std::string, std::less<>> failed_children;
  // Emptied whatever the outcome, so that a failed name cannot match in the next routine.
  failed_children.swap(failed_children_);
  if (outcome != Outcome::kFail) return;
  std::string commands;
  for (const Entry& entry : entries) {
    // Entries of nested routines that did not fail match neither branch and are dropped.
    if (entry.routine == name) {
      commands +=
          GithubErrorCommand(entry.file, entry.line, title, entry.message);
    } else if (failed_children.contains(entry.routine)) {
      commands += GithubErrorCommand(entry.file, entry.line, entry.routine,
                                     entry.message);
    }
  }
  // A failure without a log still deserves its annotation.
  if (entries.empty()) commands += GithubErrorCommand("", 0, title, "failed");
  WriteError(commands);
}

// Subtests and sub-benchmarks run inside their registered parent: their
// entries are gathered with the parent's and annotated, under their own
// names, when they failed.
void GithubAnnotations::TestStarted(const RoutineStart& start) {
  // A nested start must not clear the list, which already holds the parent's entries.
  if (start.depth == 0) Begin();
}

void GithubAnnotations::TestEnded(const RoutineEnd& end) {
  if (end.depth > 0) return ChildEnded(end);
  End(end.name, end.name, end.outcome);
}

void GithubAnnotations::MeasurementStarted(const RoutineStart& start) {
  if (start.depth == 0) Begin();
}

void GithubAnnotations::MeasurementEnded(const RoutineEnd& end) {
  if (end.depth > 0) return ChildEnded(end);
  // The plain name is what entries are matched by; the display name serves only as the title.
  End(end.name, DisplayName(end.name, end.procs), end.outcome);
}

}  // namespace harness::detail
