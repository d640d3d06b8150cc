/*
 * Writes each routine as a line of text, reads such lines back into a table that the caller
 * provides, and pairs the table's entries with routines in flight. The name comes last on its
 * line, so it may hold spaces and still be read whole. The entries are views into the text, which
 * must outlive them.
 */
#include "shown_routines.h"

#include "reporter.h"

namespace harness::detail {

namespace {

// Reads the decimal digits that open `text` off it; false when there are
// none.
template <typename Number>
bool TakeNumber(std::string_view& text, Number& value) {
  // Only the digits are taken: "16 0 p A" gives 16 and leaves " 0 p A", whose space the caller
  // checks.
  if (text.empty() || text.front() < '0' || text.front() > '9') return false;
  value = 0;
  while (!text.empty() && text.front() >= '0' && text.front() <= '9') {
    value = value * 10 + static_cast<Number>(text.front() - '0');
    text.remove_prefix(1);
  }
  return true;
}

}  // namespace

void AppendShownRoutine(std::string& text, std::string_view kind,
                        std::int64_t procs, std::uint64_t serial, bool paused,
                        std::string_view name) {
  text += kind;
  text += ' ';
  text += std::to_string(procs);
  text += ' ';
  text += std::to_string(serial);
  text += paused ? " p " : " r ";
  text += name;
  text += '\n';
}

std::size_t ReadShownRoutines(std::string_view text, ShownRoutine* routines,
                              std::size_t capacity) {
  std::size_t count = 0;
  while (!text.empty() && count < capacity) {
    const std::size_t line_end = text.find('\n');
    if (line_end == std::string_view::npos) break;
    std::string_view line = text.substr(0, line_end);
    // The line leaves the text before it is checked, so each `continue` below moves on to the next
    // line.
    text.remove_prefix(line_end + 1);
    const std::size_t kind_end = line.find(' ');
    if (kind_end == std::string_view::npos) continue;
    const std::string_view kind = line.substr(0, kind_end);
    line.remove_prefix(kind_end + 1);
    std::int64_t procs = 0;
    std::uint64_t serial = 0;
    if (!TakeNumber(line, procs) || !line.starts_with(' ')) continue;
    line.remove_prefix(1);
    if (!TakeNumber(line, serial)) continue;
    // What remains should be like " r NAME"; with just three characters the name is empty.
    if (line.size() < 3 || line[0] != ' ' || line[2] != ' ' ||
        (line[1] != 'p' && line[1] != 'r')) {
      continue;
    }
    routines[count++] = {.kind = kind,
                         .procs = procs,
                         .serial = serial,
                         .paused = line[1] == 'p',
                         .name = line.substr(3)};
  }
  return count;
}

ShownRoutine* MatchShownRoutine(ShownRoutine* routines, std::size_t count,
                                const RoutineInFlight& routine) {
  // The test comes before the decrement, so the unsigned index never wraps within the body: a
  // count of 3 visits 2, 1, 0, and a count of 0 visits nothing.
  for (std::size_t i = count; i-- > 0;) {
    ShownRoutine& candidate = routines[i];
    if (!candidate.matched && SameRun(candidate.serial, routine.serial) &&
        candidate.name == routine.name && candidate.procs == routine.procs &&
        candidate.kind == routine.kind) {
      // A second call for the same routine now passes over this entry.
      candidate.matched = true;
      return &candidate;
    }
  }
  return nullptr;
}

}  // namespace harness::detail
