/*
 * Checks two string types through their public operations: Text, which points at characters owned
 * elsewhere, and OwnedText, which keeps its own copy. Expected results come from literals or from
 * the same operation on std::string_view, so the standard type serves as the reference. Text is
 * covered first, from construction through searching, comparing and converting to printing;
 * OwnedText follows with copying, moving and appending. Since a Text borrows its characters, the
 * tests keep each source string alive for as long as a view of it is read.
 */
#include "harness/text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iomanip>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>

#include "harness/print.h"

namespace {

using harness::OwnedText;
using harness::Text;

TEST(TextTest, TakesEveryKindOfText) {
  const std::string owned("std::string");
  // The view stops after 11 characters but the literal runs on, so a Text that looked for the
  // terminator would read "string_view, cut".
  const std::string_view view("string_view, cut", 11);
  const char* const c_string = "const char*";
  const char* const null = nullptr;
  // There is no terminator after 'b', so this array can be passed only with an explicit length.
  const char with_nul[] = {'a', '\0', 'b'};
  const struct {
    Text text;
    std::string_view want;
  } cases[] = {
      {"literal", "literal"},
      {c_string, "const char*"},
      {null, ""},
      {owned, "std::string"},
      {view, "string_view"},
      {Text(with_nul, 3), std::string_view(with_nul, 3)},
      {Text(), ""},
  };
  for (const auto& c : cases) {
    // Going through data() and size() keeps Text's own comparison operators out of this check.
    EXPECT_EQ(std::string_view(c.text.data(), c.text.size()), c.want);
    EXPECT_EQ(c.text.empty(), c.want.empty()) << c.want;
  }
  // A view of the characters given, not a copy.
  EXPECT_EQ(Text(owned).data(), owned.data());
  EXPECT_EQ(Text(view).data(), view.data());
}

TEST(TextTest, ReadsAsAStringView) {
  const Text text("Test/sub/case");
  EXPECT_EQ(text.substr(5), "sub/case");
  EXPECT_EQ(text.substr(5, 3), "sub");
  EXPECT_EQ(text.substr(13), "");
  // A start past the end gives an empty text, whereas std::string_view::substr would throw
  // std::out_of_range.
  EXPECT_EQ(text.substr(99, 1), "");
  EXPECT_EQ(text.find('/'), 4u);
  EXPECT_EQ(text.find('/', 5), 8u);
  EXPECT_EQ(text.find('x'), Text::npos);
  EXPECT_EQ(text.find("sub"), 5u);
  EXPECT_EQ(text.find("case", 9), 9u);
  // The match starts at 9, so a search from 10 misses it. "cases" would need 9 + 5 = 14 characters
  // and the text has 13.
  EXPECT_EQ(text.find("case", 10), Text::npos);
  EXPECT_EQ(text.find("cases"), Text::npos);
  EXPECT_EQ(text.find(""), 0u);
  EXPECT_TRUE(text.starts_with("Test/"));
  EXPECT_FALSE(text.starts_with("test"));
  EXPECT_TRUE(text.ends_with("/case"));
  EXPECT_FALSE(text.ends_with("Test/sub/case/"));
  EXPECT_EQ(text.rfind('/'), 8u);
  EXPECT_EQ(text.rfind('/', 7), 4u);
  EXPECT_EQ(text.rfind('T', 0), 0u);
  EXPECT_EQ(text.rfind('x'), Text::npos);
  // An empty text has no last index: size() - 1 would wrap around.
  EXPECT_EQ(Text().rfind('x'), Text::npos);
  Text trimmed = text;
  trimmed.remove_prefix(5);
  trimmed.remove_suffix(5);
  EXPECT_EQ(trimmed, "sub");
  // Removing more than the 3 characters left empties the text; with std::string_view this would be
  // undefined behaviour.
  trimmed.remove_suffix(9);
  EXPECT_EQ(trimmed, "");
  EXPECT_EQ(text.front(), 'T');
  EXPECT_EQ(text.back(), 'e');
  EXPECT_EQ(text[4], '/');
  EXPECT_EQ(std::string(text.begin(), text.end()), "Test/sub/case");
}

// The comparisons agree with std::string_view's, whatever kind of text is on
// the other side and on whichever side the Text is.
TEST(TextTest, ComparesAsStringViewsDo) {
  // The \xff rows need bytes compared as unsigned: with a signed char, \xff would be -1 and sort
  // before 'a'. "ab" against "a" covers a text whose prefix is the other one.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"", ""},       {"", "a"},      {"a", "b"},    {"ab", "a"},
      {"abc", "abd"}, {"abc", "abc"}, {"\xff", "a"}, {"a\xff", "a\x01"},
  };
  for (const auto& c : cases) {
    const std::string_view l = c.first;
    const std::string_view r = c.second;
    const std::string r_string(r);
    const Text lt(l);
    // Braces are needed here, as parentheses around Text(r) would declare a function.
    const OwnedText r_owned{Text(r)};
    const auto agree = [&](const auto& rhs, const char* kind) {
      EXPECT_EQ(lt == rhs, l == r) << l << " " << r << " " << kind;
      EXPECT_EQ(lt != rhs, l != r) << l << " " << r << " " << kind;
      EXPECT_EQ(lt < rhs, l < r) << l << " " << r << " " << kind;
      EXPECT_EQ(lt <= rhs, l <= r) << l << " " << r << " " << kind;
      EXPECT_EQ(lt > rhs, l > r) << l << " " << r << " " << kind;
      EXPECT_EQ(lt >= rhs, l >= r) << l << " " << r << " " << kind;
      EXPECT_EQ(rhs == lt, r == l) << l << " " << r << " " << kind;
      EXPECT_EQ(rhs < lt, r < l) << l << " " << r << " " << kind;
      EXPECT_EQ(rhs >= lt, r >= l) << l << " " << r << " " << kind;
    };
    agree(Text(r), "Text");
    agree(r, "std::string_view");
    agree(r_string, "std::string");
    agree(r_owned, "OwnedText");
    // The terminator sets the length here, which works because no row contains a NUL.
    agree(r_string.c_str(), "const char*");
  }
}

TEST(TextTest, ConvertsToTheStandardTypes) {
  const std::string source = "/tmp/dir";
  const Text text(source);
  const std::string copy = text;
  const std::string_view view = text;
  const std::filesystem::path path = text;
  EXPECT_EQ(copy, source);
  // Different addresses show that std::string took a copy, while the view below still points into
  // the source.
  EXPECT_NE(copy.data(), source.data());
  EXPECT_EQ(view.data(), source.data());
  EXPECT_EQ(view.size(), source.size());
  EXPECT_EQ(path, std::filesystem::path(source));
  EXPECT_EQ(std::string(text) + "/file", "/tmp/dir/file");
}

TEST(TextTest, PrintsAsAStringViewWould) {
  const struct {
    Text text;
    int width;
    bool left;
    std::string want;
  } cases[] = {
      {"ab", 0, false, "ab"},
      {"ab", 5, false, "...ab"},
      {"ab", 5, true, "ab..."},
      {"abcdef", 3, false, "abcdef"},
      {Text("a\0b", 3), 0, false, std::string("a\0b", 3)},
  };
  // Width is a minimum, so "abcdef" in width 3 is not cut, while "ab" in width 5 gets three fill
  // characters on the side opposite its alignment.
  for (const auto& c : cases) {
    std::ostringstream stream;
    stream << std::setfill('.') << std::setw(c.width)
           << (c.left ? std::left : std::right) << c.text;
    EXPECT_EQ(stream.str(), c.want) << c.want;
  }
}

TEST(TextTest, PrintsAsAString) {
  std::string out;
  // AppendValue writes the text bare, while AppendCheckValue adds quotes and escapes; the bars
  // separate the three results in one string.
  harness::AppendValue(out, Text("a \"b\""));
  out.push_back('|');
  harness::detail::AppendCheckValue(out, Text("a \"b\""));
  out.push_back('|');
  harness::detail::AppendCheckValue(out, OwnedText(Text("x\n")));
  EXPECT_EQ(out, "a \"b\"|\"a \\\"b\\\"\"|\"x\\n\"");
}

TEST(OwnedTextTest, KeepsACopyOfItsOwn) {
  std::string source = "dir";
  OwnedText owned{Text(source)};
  // Changing the source after construction would show through if the characters were shared.
  source[0] = 'X';
  EXPECT_EQ(owned, "dir");
  EXPECT_NE(static_cast<const void*>(owned.data()), source.data());
  EXPECT_EQ(owned.c_str()[owned.size()], '\0');

  OwnedText copy = owned;
  copy += "/sub";
  EXPECT_EQ(owned, "dir");
  EXPECT_EQ(copy, "dir/sub");

  OwnedText moved = std::move(copy);
  EXPECT_EQ(moved, "dir/sub");
  // Reading the moved-from object is deliberate: it must be empty and still terminated, a firmer
  // promise than std::string makes. It is then assigned to again.
  EXPECT_EQ(copy, "");
  EXPECT_EQ(copy.c_str()[0], '\0');

  copy = moved;
  moved = OwnedText(Text("other"));
  EXPECT_EQ(copy, "dir/sub");
  EXPECT_EQ(moved, "other");
}

TEST(OwnedTextTest, AppendsAnyText) {
  const OwnedText dir{Text("/tmp/t")};
  const std::string name = "file";
  const std::string_view ext = ".txt";
  const OwnedText path = dir + "/" + name + ext + '!';
  EXPECT_EQ(path, "/tmp/t/file.txt!");
  EXPECT_EQ(name + dir, "file/tmp/t");
  EXPECT_EQ("x" + dir + dir, "x/tmp/t/tmp/t");
  EXPECT_EQ(path.c_str()[path.size()], '\0');
  EXPECT_EQ(dir, "/tmp/t");
  OwnedText grown;
  // Appending one character at a time up to 100 makes the text outgrow its early storage, and the
  // contents must survive that.
  for (int i = 0; i < 50; ++i) {
    grown += 'x';
    grown.push_back('y');
  }
  std::string want;
  for (int i = 0; i < 50; ++i) want += "xy";
  EXPECT_EQ(grown, want);
  // Lengths are added, not measured: 3 + 1 gives 4 bytes, with both NULs kept.
  EXPECT_EQ(OwnedText(Text("a\0b", 3)) + Text("\0", 1),
            std::string_view("a\0b\0", 4));
}

TEST(OwnedTextTest, ReadsAndConvertsAsText) {
  const OwnedText owned{Text("/tmp/dir/words.txt")};
  EXPECT_EQ(owned.substr(9), "words.txt");
  // Starting at 1 skips the leading slash, so the next one is found at 4.
  EXPECT_EQ(owned.find('/', 1), 4u);
  EXPECT_EQ(owned.find("words"), 9u);
  EXPECT_EQ(owned.rfind('/'), 8u);
  EXPECT_TRUE(owned.starts_with("/tmp"));
  EXPECT_TRUE(owned.ends_with(".txt"));
  const std::string copy = owned;
  const std::string_view view = owned;
  const std::filesystem::path path(owned);
  const Text text = owned;
  EXPECT_EQ(copy, "/tmp/dir/words.txt");
  // Both views point into owned's storage, so they are valid only while it lives unchanged.
  EXPECT_EQ(view.data(), owned.data());
  EXPECT_EQ(text.data(), owned.data());
  EXPECT_EQ(path.filename(), "words.txt");
}

}  // namespace
