/*
 * Checks that records written by ChildRecord come back from the reader unchanged, and that near
 * misses stay output. Read drives a fresh reader over a stream cut into equal pieces, and Describe
 * turns the items into lines that are easy to compare. The last case holds ChildRecordInto to the
 * bytes of ChildRecord.
 */
#include "child_stream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace harness::detail {
namespace {

using Item = ChildStreamReader::Item;

// Eleven bytes: the separator, nine of token and a space. Pieces of up to ten bytes therefore
// split every marker.
const std::string kMarker = ChildStreamMarker("1234.abcd");

// The items as one line each: "out:TEXT" or "rec:ACTION|FIELD|FIELD".
std::vector<std::string> Describe(const std::vector<Item>& items) {
  std::vector<std::string> lines;
  for (const Item& item : items) {
    if (!item.is_record) {
      lines.push_back("out:" + item.text);
      continue;
    }
    std::string line = "rec:" + item.action;
    for (const std::string& field : item.fields) line += "|" + field;
    lines.push_back(line);
  }
  return lines;
}

// Feeds `stream` in pieces of `piece` bytes and merges neighbouring output,
// since where the pipe cuts the output is not the reader's to decide.
std::vector<std::string> Read(const std::string& stream, std::size_t piece) {
  ChildStreamReader reader(kMarker);
  std::vector<Item> items;
  // `piece` must not be zero, or the loop would not advance; substr shortens the last piece to
  // what is left.
  for (std::size_t i = 0; i < stream.size(); i += piece) {
    reader.Feed(std::string_view(stream).substr(i, piece), items);
  }
  reader.Finish(items);
  std::vector<Item> merged;
  for (Item& item : items) {
    if (!item.is_record && !merged.empty() && !merged.back().is_record) {
      merged.back().text += item.text;
    } else {
      merged.push_back(std::move(item));
    }
  }
  return Describe(merged);
}

TEST(ChildStreamTest, OutputAndRecordsComeBackInOrderHoweverThePipeCutsThem) {
  constexpr char kAwkward[] = "line feed\n, separator \x1e, NUL \0, bad \xff";
  // The explicit size drops the closing NUL but keeps the one in the middle, where a string made
  // from the bare pointer would stop.
  const std::string awkward(kAwkward, sizeof kAwkward - 1);
  // "probe" has no field and "end" has one empty field, written as "end0:"; the expected lines
  // "rec:probe" and "rec:end|" keep the two apart.
  const std::string stream =
      "printed " + ChildRecord(kMarker, "start", {"TestA", "1"}) +
      "half a line" +
      ChildRecord(kMarker, "log", {"a_test.cpp", "12", awkward}) +
      ChildRecord(kMarker, "probe", {}) + ChildRecord(kMarker, "end", {""}) +
      "after\n";
  const std::vector<std::string> expected = {
      "out:printed ",    "rec:start|TestA|1",
      "out:half a line", "rec:log|a_test.cpp|12|" + awkward,
      "rec:probe",       "rec:end|",
      "out:after\n"};
  // One-byte pieces cut at every position in the stream, while stream.size() delivers it in a
  // single Feed.
  for (std::size_t piece :
       {std::size_t{1}, std::size_t{2}, std::size_t{7}, stream.size()}) {
    EXPECT_EQ(Read(stream, piece), expected) << "pieces of " << piece;
  }
}

TEST(ChildStreamTest, WhatOnlyLooksLikeAMarkerIsOutput) {
  const std::string other_token = ChildStreamMarker("9999.ffff");
  const struct {
    std::string stream;
    std::vector<std::string> expected;
  } cases[] = {
      // A lone separator, another run's marker, and the start of ours at
      // the very end.
      {"a\x1e b", {"out:a\x1e b"}},
      {other_token + "start5:TestA\n",
       {"out:" + other_token + "start5:TestA\n"}},
      {"tail" + kMarker.substr(0, 4), {"out:tail" + kMarker.substr(0, 4)}},
      // Our marker, but no record after it.
      {kMarker + "Start\n", {"out:" + kMarker + "Start\n"}},
      {kMarker + "log x\n", {"out:" + kMarker + "log x\n"}},
      {kMarker + "log 3-abc\n", {"out:" + kMarker + "log 3-abc\n"}},
  };
  // The last three streams fail at different steps: "Start" has no lower-case action, "log x" has
  // a space where a line feed or digit must be, and "log 3-abc" lacks the colon after its length.
  // Each must give the same output whether the bad byte arrives alone or with the rest.
  for (const auto& c : cases) {
    EXPECT_EQ(Read(c.stream, 1), c.expected) << c.stream;
    EXPECT_EQ(Read(c.stream, c.stream.size()), c.expected) << c.stream;
  }
}

TEST(ChildStreamTest, ARecordCutOffByTheChildsEndIsDropped) {
  const std::string whole = ChildRecord(kMarker, "log", {"f.cpp", "1", "msg"});
  // Starts at a full marker, since a shorter piece of one is output at the end, as the case above
  // shows. The longest cut lacks just the final line feed, without which a record is still
  // incomplete.
  for (std::size_t cut = kMarker.size(); cut < whole.size(); ++cut) {
    EXPECT_EQ(Read("before" + whole.substr(0, cut), 3),
              std::vector<std::string>{"out:before"})
        << "cut at " << cut;
  }
}

// The record built in storage of the caller's is the same record, or none
// when it does not fit.
TEST(ChildStreamTest, RecordIntoStorageIsTheSameRecordOrNone) {
  // The NUL field gives its length explicitly, as a view made from the literal alone would be
  // empty.
  const struct {
    std::string_view action;
    std::initializer_list<std::string_view> fields;
  } kCases[] = {
      {"verdict", {}},
      {"ender", {"TestA/sub", "4", "1", "18446744073709551615"}},
      {"log", {"", "with\nline feeds\n", std::string_view("\0x", 2)}},
  };
  for (const auto& c : kCases) {
    const std::string want = ChildRecord(kMarker, c.action, c.fields);
    char storage[256];
    EXPECT_EQ(
        ChildRecordInto(storage, sizeof storage, kMarker, c.action, c.fields),
        want);
    // An exact fit succeeds, so no room is needed for a terminator.
    EXPECT_EQ(
        ChildRecordInto(storage, want.size(), kMarker, c.action, c.fields),
        want);
    // One byte short loses only the line feed, yet the whole record is refused.
    EXPECT_EQ(
        ChildRecordInto(storage, want.size() - 1, kMarker, c.action, c.fields),
        "");
  }
}

}  // namespace
}  // namespace harness::detail
