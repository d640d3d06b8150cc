#include "github_annotations.h"

#include <unistd.h>

#include <utility>

#include "bench_format.h"
#include "end_entry.h"
#include "kept_log.h"
#include "large_table.h"
#include "report_stream.h"
#include "running_routines.h"
#include "standard_streams.h"
#include "xml_text.h"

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
    : workspace_(WithoutTrailingSlashes(std::move(workspace))) {
  AddFinishHook(&GithubAnnotations::WriteLastWords, this);
}

GithubAnnotations::~GithubAnnotations() {
  RemoveFinishHook(&GithubAnnotations::WriteLastWords, this);
}

namespace {

// AppendEscaped, into storage of the caller's; async-signal-safe.
void AppendEscapedAtEnd(FixedText& out, std::string_view text, bool property) {
  for (char c : text) {
    switch (c) {
      case '%':
        out.append("%25");
        break;
      case '\r':
        out.append("%0D");
        break;
      case '\n':
        out.append("%0A");
        break;
      case ':':
        out.append(property ? "%3A" : ":");
        break;
      case ',':
        out.append(property ? "%2C" : ",");
        break;
      default:
        out.append(&c, 1);
    }
  }
}

// Writes the command of one entry at the end, as GithubErrorCommand would
// make it; one that does not fit is cut, its line feed kept.
void WriteCommandAtEnd(std::string_view file, std::string_view line,
                       std::string_view title, std::string_view message) {
  HARNESS_LARGE_TABLE static char storage[16 * 1024];
  FixedText command(storage, sizeof storage - 1);
  command.append("::error");
  char separator = ' ';
  const auto property = [&](std::string_view name, std::string_view value) {
    command.append(&separator, 1);
    separator = ',';
    command.append(name);
    command.append("=");
    AppendEscapedAtEnd(command, value, /*property=*/true);
  };
  if (!file.empty()) {
    property("file", file);
    if (!line.empty()) property("line", line);
  }
  property("title", title);
  command.append("::");
  AppendEscapedAtEnd(command, message, /*property=*/false);
  storage[command.size()] = '\n';
  WriteAtEnd(STDERR_FILENO, {storage, command.size() + 1});
}

// Writes a command for each entry of `log`, a routine's kept log as
// FormatLogEntry formats it ("    FILE:LINE: MESSAGE", the message's further
// lines indented by eight spaces); returns whether there was one.
bool WriteLogAtEnd(std::string_view log, std::string_view title) {
  HARNESS_LARGE_TABLE static char message[16 * 1024];
  bool any = false;
  while (!log.empty()) {
    std::string_view entry = TakeKeptEntry(log);
    std::string_view file;
    std::string_view line;
    const std::size_t head_end = entry.find(": ");
    if (head_end != std::string_view::npos) {
      const std::string_view head = entry.substr(0, head_end);
      const std::size_t colon = head.rfind(':');
      if (colon != std::string_view::npos) {
        file = head.substr(0, colon);
        line = head.substr(colon + 1);
        entry.remove_prefix(head_end + 2);
      }
    }
    // The harness's own entries have no call site.
    if (file == "???") file = line = {};
    FixedText text(message, sizeof message);
    while (!entry.empty()) {
      const std::size_t line_feed = entry.find('\n');
      text.append(entry.substr(0, line_feed));
      if (line_feed == std::string_view::npos) break;
      text.append("\n");
      entry.remove_prefix(line_feed + 1);
      if (entry.starts_with("        ")) entry.remove_prefix(8);
    }
    WriteCommandAtEnd(file, line, title, text.view());
    any = true;
  }
  return any;
}

}  // namespace

// Async-signal-safe: it reads only what was prepared, the routines in
// flight and their kept logs.
void GithubAnnotations::WriteLastWords(void* report, const AbruptEnd& end) {
  const auto& self = *static_cast<const GithubAnnotations*>(report);
  WriteAtEnd(STDERR_FILENO, self.owed_.View());
  HARNESS_LARGE_TABLE static RoutineInFlight routines[kMaxRoutinesInFlight];
  const std::size_t count = RunningRoutines(routines, kMaxRoutinesInFlight);
  static char words[512];
  for (std::size_t i = 0; i < count; ++i) {
    const RoutineInFlight& routine = routines[i];
    // Of those that have ended, whose ends had not reached this report,
    // the ones that failed, as their ends would have had them.
    if (!routine.ended_as.empty() && routine.ended_as != "FAIL") continue;
    // A registered routine is titled as when it ends, a nested one by its
    // full name.
    const std::string_view title =
        routine.depth == 0 ? routine.display : routine.name;
    const bool logged = WriteLogAtEnd(
        routine.kept_log != nullptr ? routine.kept_log->View() : "", title);
    if (GetsEndEntry(routine, routines, count)) {
      FixedText text(words, sizeof words);
      AppendEndEntry(text, end, routine.kind);
      WriteCommandAtEnd("", "", title, text.view());
    } else if (!logged && !routine.has_child) {
      // A parent is annotated through what runs in it, as when it ends.
      WriteCommandAtEnd("", "", title, "failed");
    }
  }
}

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
  owed_.Set("");
}

void GithubAnnotations::ChildEnded(const RoutineEnd& end) {
  if (end.outcome != Outcome::kFail) return;
  failed_children_.emplace(end.name);
  std::string commands;
  std::lock_guard lock(mutex_);
  for (const Entry& entry : entries_) {
    if (entry.routine == end.name) {
      commands += GithubErrorCommand(entry.file, entry.line, entry.routine,
                                     entry.message);
    }
  }
  owed_.Append(commands);
}

void GithubAnnotations::End(std::string_view name, std::string_view title,
                            Outcome outcome) {
  std::vector<Entry> entries;
  {
    std::lock_guard lock(mutex_);
    entries.swap(entries_);
    owed_.Set("");
  }
  std::set<std::string, std::less<>> failed_children;
  failed_children.swap(failed_children_);
  if (outcome != Outcome::kFail) return;
  std::string commands;
  for (const Entry& entry : entries) {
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
