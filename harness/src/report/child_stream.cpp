/*
 * Builds the length-prefixed records a child mixes into its output, and splits the mixed bytes
 * back into output and records. The string and the caller-storage forms share one template,
 * AppendRecord, so their bytes agree. On the reading side, Feed adds bytes to held_, searches for
 * the marker and lets ParseRecord try what follows it; what became items is then erased. Finish
 * settles the remainder and so comes after the last Feed.
 */
#include "child_stream.h"

#include <charconv>
#include <cstddef>
#include <utility>

#include "xml_text.h"

namespace harness::detail {

namespace {

constexpr char kRecordSeparator = '\x1e';

// The action names the child writes: lower-case letters only.
bool IsActionChar(char c) { return c >= 'a' && c <= 'z'; }

}  // namespace

// The closing space is part of the marker: token "12" gives a marker that is not found inside the
// one for "123".
std::string ChildStreamMarker(std::string_view token) {
  std::string marker(1, kRecordSeparator);
  marker.append(token);
  marker.push_back(' ');
  return marker;
}

namespace {

// Appends the record to `out`, a std::string or a FixedText.
template <typename Out, typename Fields>
void AppendRecord(Out& out, std::string_view marker, std::string_view action,
                  const Fields& fields) {
  // The action "start" with fields "TestA" and "1" becomes "start5:TestA1:1\n" after the marker.
  // Nothing separates action and length, so an action has to be lower-case letters for the reader
  // to see where it stops.
  out.append(marker);
  out.append(action);
  for (std::string_view field : fields) {
    // A 64-bit size has at most 20 digits, so to_chars cannot run out of room and its error needs
    // no check.
    char length[24];
    const char* const end =
        std::to_chars(length, length + sizeof length, field.size()).ptr;
    out.append(
        std::string_view(length, static_cast<std::size_t>(end - length)));
    out.append(":");
    out.append(field);
  }
  out.append("\n");
}

template <typename Fields>
std::string Record(std::string_view marker, std::string_view action,
                   const Fields& fields) {
  std::string record;
  AppendRecord(record, marker, action, fields);
  return record;
}

}  // namespace

std::string ChildRecord(std::string_view marker, std::string_view action,
                        std::initializer_list<std::string_view> fields) {
  return Record(marker, action, fields);
}

std::string ChildRecord(std::string_view marker, std::string_view action,
                        std::span<const std::string> fields) {
  return Record(marker, action, fields);
}

std::string_view ChildRecordInto(
    char* storage, std::size_t size, std::string_view marker,
    std::string_view action, std::initializer_list<std::string_view> fields) {
  FixedText record(storage, size);
  AppendRecord(record, marker, action, fields);
  // A cut record would make the reader take later output for the missing field bytes, so none is
  // returned instead.
  return record.full() ? std::string_view() : record.view();
}

ChildStreamReader::ChildStreamReader(std::string marker)
    : marker_(std::move(marker)) {}

void ChildStreamReader::AppendOutput(std::string_view text,
                                     std::vector<Item>& items) const {
  if (text.empty()) return;
  if (!items.empty() && !items.back().is_record) {
    items.back().text.append(text);
    return;
  }
  Item item;
  item.text = text;
  items.push_back(std::move(item));
}

// Expects a whole marker at `start`. Sets `end` only for kRecord; on the other results `record`
// may be partly filled and is to be discarded.
ChildStreamReader::Parse ChildStreamReader::ParseRecord(std::size_t start,
                                                        std::size_t& end,
                                                        Item& record) const {
  const std::string_view held = held_;
  std::size_t i = start + marker_.size();
  const std::size_t action_start = i;
  while (i < held.size() && IsActionChar(held[i])) ++i;
  // Letters up to the end of the held bytes may go on in the next piece. Testing this before the
  // empty action keeps a bare marker incomplete rather than malformed.
  if (i == held.size()) return Parse::kIncomplete;
  if (i == action_start) return Parse::kMalformed;
  record.is_record = true;
  record.action = held.substr(action_start, i - action_start);
  for (;;) {
    if (i == held.size()) return Parse::kIncomplete;
    if (held[i] == '\n') {
      end = i + 1;
      return Parse::kRecord;
    }
    std::size_t length = 0;
    const auto [digits_end, error] =
        std::from_chars(held.data() + i, held.data() + held.size(), length);
    // No digit, a sign, or a length too large for size_t all end up here.
    if (error != std::errc()) return Parse::kMalformed;
    i = static_cast<std::size_t>(digits_end - held.data());
    if (i == held.size()) return Parse::kIncomplete;
    if (held[i] != ':') return Parse::kMalformed;
    ++i;
    // Comparing with what is left, rather than adding `length` to `i`, cannot wrap around for a
    // huge length.
    if (held.size() - i < length) return Parse::kIncomplete;
    // Taken by count alone, so a line feed or even a marker inside a field is plain data.
    record.fields.emplace_back(held.substr(i, length));
    i += length;
  }
}

void ChildStreamReader::Feed(std::string_view bytes, std::vector<Item>& items) {
  held_.append(bytes);
  std::size_t done = 0;
  for (;;) {
    const std::size_t at = held_.find(marker_, done);
    if (at == std::string::npos) {
      // Hold back a tail that may be the start of a marker cut by the pipe.
      std::size_t keep = std::min(held_.size() - done, marker_.size() - 1);
      while (keep > 0 &&
             held_.compare(held_.size() - keep, keep, marker_, 0, keep) != 0) {
        --keep;
      }
      AppendOutput(
          std::string_view(held_).substr(done, held_.size() - keep - done),
          items);
      done = held_.size() - keep;
      break;
    }
    AppendOutput(std::string_view(held_).substr(done, at - done), items);
    Item record;
    std::size_t end = 0;
    const Parse parse = ParseRecord(at, end, record);
    if (parse == Parse::kIncomplete) {
      // The record stays held from its marker on and is parsed afresh at the next Feed.
      done = at;
      break;
    }
    if (parse == Parse::kMalformed) {
      // Only the marker is given up as output; the search resumes right behind it, so a genuine
      // record further on is still found.
      AppendOutput(std::string_view(held_).substr(at, marker_.size()), items);
      done = at + marker_.size();
      continue;
    }
    items.push_back(std::move(record));
    done = end;
  }
  held_.erase(0, done);
}

void ChildStreamReader::Finish(std::vector<Item>& items) {
  // After a Feed, held_ can begin with a full marker only if its record was incomplete.
  if (!held_.starts_with(marker_)) AppendOutput(held_, items);
  held_.clear();
}

}  // namespace harness::detail
