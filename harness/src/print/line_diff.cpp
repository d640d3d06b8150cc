// The line diff of two texts, for a check whose two strings differ.
//
// The lines the texts share at their start and end are set aside first; the
// rest goes through Myers's O((N+M)D) algorithm for the shortest edit
// script, where D is the number of lines to remove and add. Past kMaxEdits
// the search stops, and the middle of the texts is shown as removed from one
// and added to the other: the diff then says less about which lines match,
// but it stays as fast and as small for texts of any size. The edit script
// is cut into hunks with kContext lines of context around each change, and
// hunks whose context would touch are joined, as in a unified diff.
#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "harness/print.h"
#include "quote.h"

namespace harness::detail {

namespace {

constexpr std::size_t kContext = 2;
constexpr std::size_t kMaxEdits = 1000;
constexpr std::size_t kMaxShownLines = 100;

enum class Op : char { kKeep = ' ', kRemove = '-', kAdd = '+' };

struct Edit {
  Op op;
  std::size_t lhs_line;  // index of the line in lhs, for kKeep and kRemove
  std::size_t rhs_line;  // index of the line in rhs, for kKeep and kAdd
};

std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  for (;;) {
    const std::size_t end = text.find('\n');
    lines.push_back(text.substr(0, end));
    if (end == std::string_view::npos) return lines;
    text.remove_prefix(end + 1);
  }
}

// The shortest edit script from a[begin, a_end) to b[begin, b_end),
// appended to `edits`; false, with nothing appended, when it needs more than
// kMaxEdits removals and additions.
bool ShortestEdits(const std::vector<std::string_view>& a,
                   const std::vector<std::string_view>& b, std::size_t begin,
                   std::size_t a_end, std::size_t b_end,
                   std::vector<Edit>& edits) {
  const long n = static_cast<long>(a_end - begin);
  const long m = static_cast<long>(b_end - begin);
  const long max = std::min(n + m, static_cast<long>(kMaxEdits));
  const auto equal = [&](long x, long y) {
    return a[begin + static_cast<std::size_t>(x)] ==
           b[begin + static_cast<std::size_t>(y)];
  };
  // The furthest x reached on each diagonal k = x - y, at index k + max + 1.
  std::vector<long> v(static_cast<std::size_t>(2 * max + 3), 0);
  const auto at = [&](long k) -> long& {
    return v[static_cast<std::size_t>(k + max + 1)];
  };
  // Before each round d, the part of v for diagonals -d..d, which is all
  // that round reads, for the way back.
  std::vector<std::vector<long>> trace;
  long rounds = -1;
  for (long d = 0; d <= max && rounds < 0; ++d) {
    trace.emplace_back(v.begin() + (max + 1 - d), v.begin() + (max + 2 + d));
    for (long k = -d; k <= d; k += 2) {
      long x = (k == -d || (k != d && at(k - 1) < at(k + 1))) ? at(k + 1)
                                                              : at(k - 1) + 1;
      long y = x - k;
      while (x < n && y < m && equal(x, y)) {
        ++x;
        ++y;
      }
      at(k) = x;
      if (x >= n && y >= m) {
        rounds = d;
        break;
      }
    }
  }
  if (rounds < 0) return false;

  std::vector<Edit> backwards;
  const auto line = [&](long index) {
    return begin + static_cast<std::size_t>(index);
  };
  long x = n;
  long y = m;
  for (long d = rounds; d >= 0; --d) {
    long prev_x = 0;
    long prev_y = 0;
    if (d > 0) {
      const std::vector<long>& before = trace[static_cast<std::size_t>(d)];
      const auto was = [&](long k) {
        return before[static_cast<std::size_t>(k + d)];
      };
      const long k = x - y;
      const long prev_k =
          (k == -d || (k != d && was(k - 1) < was(k + 1))) ? k + 1 : k - 1;
      prev_x = was(prev_k);
      prev_y = prev_x - prev_k;
    }
    // Back along the diagonal that ended the round, then the one removal
    // or addition that began it.
    while (x > prev_x && y > prev_y) {
      --x;
      --y;
      backwards.push_back({Op::kKeep, line(x), line(y)});
    }
    if (d > 0) {
      if (x == prev_x) {
        backwards.push_back({Op::kAdd, 0, line(prev_y)});
      } else {
        backwards.push_back({Op::kRemove, line(prev_x), 0});
      }
      x = prev_x;
      y = prev_y;
    }
  }
  edits.insert(edits.end(), backwards.rbegin(), backwards.rend());
  return true;
}

// Appends `line` with its invisible parts escaped, trailing spaces as \x20,
// cut past kMaxQuotedText bytes.
void AppendLine(std::string& out, char mark, std::string_view line) {
  out.push_back(mark);
  const std::size_t shown = Utf8Prefix(line, kMaxQuotedText);
  if (shown < line.size()) {
    AppendEscaped(out, line.substr(0, shown), '\0');
    out.append("... (");
    AppendCount(out, line.size() - shown);
    out.append(" more bytes)");
    return;
  }
  const std::size_t last = line.find_last_not_of(' ');
  const std::size_t body = last == std::string_view::npos ? 0 : last + 1;
  AppendEscaped(out, line.substr(0, body), '\0');
  for (std::size_t i = body; i < line.size(); ++i) out.append("\\x20");
}

// "3,4" for a hunk that covers `count` lines from index `first`; a hunk
// with no lines on this side names the line before it.
void AppendRange(std::string& out, std::size_t first, std::size_t count) {
  AppendUnsigned(out, count == 0 ? first : first + 1);
  out.push_back(',');
  AppendUnsigned(out, count);
}

}  // namespace

void AppendLineDiff(std::string& out, Text lhs_text, Text rhs_text) {
  const std::string_view lhs = lhs_text;
  const std::string_view rhs = rhs_text;
  if (lhs == rhs) return;
  const std::vector<std::string_view> a = SplitLines(lhs);
  const std::vector<std::string_view> b = SplitLines(rhs);
  std::size_t prefix = 0;
  while (prefix < a.size() && prefix < b.size() && a[prefix] == b[prefix]) {
    ++prefix;
  }
  std::size_t suffix = 0;
  while (suffix < a.size() - prefix && suffix < b.size() - prefix &&
         a[a.size() - 1 - suffix] == b[b.size() - 1 - suffix]) {
    ++suffix;
  }
  const std::size_t a_end = a.size() - suffix;
  const std::size_t b_end = b.size() - suffix;

  std::vector<Edit> edits;
  for (std::size_t i = 0; i < prefix; ++i) edits.push_back({Op::kKeep, i, i});
  if (!ShortestEdits(a, b, prefix, a_end, b_end, edits)) {
    for (std::size_t i = prefix; i < a_end; ++i) {
      edits.push_back({Op::kRemove, i, 0});
    }
    for (std::size_t i = prefix; i < b_end; ++i) {
      edits.push_back({Op::kAdd, 0, i});
    }
  }
  for (std::size_t i = 0; i < suffix; ++i) {
    edits.push_back({Op::kKeep, a_end + i, b_end + i});
  }

  const auto is_change = [&](std::size_t i) {
    return edits[i].op != Op::kKeep;
  };
  std::size_t changes_left = 0;
  for (std::size_t i = 0; i < edits.size(); ++i) changes_left += is_change(i);

  std::size_t shown_lines = 0;
  bool first_line = true;
  const auto new_line = [&] {
    if (!first_line) out.push_back('\n');
    first_line = false;
  };
  // Lines of each side before edits[i], as i moves on.
  std::size_t a_line = 0;
  std::size_t b_line = 0;
  std::size_t i = 0;
  while (changes_left > 0) {
    std::size_t change = i;
    while (!is_change(change)) ++change;
    // The hunk runs from kContext lines before its first change to
    // kContext lines after its last, taking in each change that follows
    // within 2 * kContext lines.
    const std::size_t hunk_begin = change - std::min(change - i, kContext);
    std::size_t last_change = change;
    for (std::size_t j = change + 1;
         j < edits.size() && j <= last_change + 2 * kContext + 1; ++j) {
      if (is_change(j)) last_change = j;
    }
    const std::size_t hunk_end =
        std::min(edits.size(), last_change + 1 + kContext);
    for (; i < hunk_begin; ++i) {
      ++a_line;
      ++b_line;
    }
    std::size_t a_count = 0;
    std::size_t b_count = 0;
    for (std::size_t j = hunk_begin; j < hunk_end; ++j) {
      a_count += edits[j].op != Op::kAdd;
      b_count += edits[j].op != Op::kRemove;
    }
    new_line();
    out.append("@@ -");
    AppendRange(out, a_line, a_count);
    out.append(" +");
    AppendRange(out, b_line, b_count);
    out.append(" @@");
    for (; i < hunk_end; ++i) {
      if (shown_lines == kMaxShownLines) {
        new_line();
        out.append("... (");
        AppendCount(out, changes_left);
        out.append(changes_left == 1 ? " more differing line)"
                                     : " more differing lines)");
        return;
      }
      const Edit& edit = edits[i];
      new_line();
      AppendLine(out, static_cast<char>(edit.op),
                 edit.op == Op::kAdd ? b[edit.rhs_line] : a[edit.lhs_line]);
      ++shown_lines;
      if (edit.op != Op::kAdd) ++a_line;
      if (edit.op != Op::kRemove) ++b_line;
      changes_left -= is_change(i);
    }
  }
}

}  // namespace harness::detail
