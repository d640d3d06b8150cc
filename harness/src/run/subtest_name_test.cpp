// Tests for the names of subtests: what is made safe, and how repeats are
// told apart.
#include "subtest_name.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace harness::detail {
namespace {

using namespace std::string_view_literals;

// Checks SafeName alone. In `want` a doubled backslash is one character of the result: the bell
// character becomes the two characters \a.
TEST(SafeNameTest, Table) {
  struct Case {
    // A view carries its length, so the row with the sv suffix keeps its NUL and all seven
    // characters; a plain literal would end at "nul".
    std::string_view name;
    std::string_view want;
  };
  const Case cases[] = {
      {"", ""},
      {"size=1024", "size=1024"},
      {"MixedCase_and-dash.dot", "MixedCase_and-dash.dot"},
      // White space, each character on its own.
      {"empty input", "empty_input"},
      {" lead and trail ", "_lead_and_trail_"},
      {"a\tb\nc\vd\fe\rf", "a_b_c_d_e_f"},
      {"two  spaces", "two__spaces"},
      // Characters that would not show.
      {"bell\a", "bell\\a"},
      {"nul\0end"sv, "nul\\x00end"},
      {"esc\x1b[31m", "esc\\x1b[31m"},
      {"del\x7f", "del\\x7f"},
      {"no\u00a0break", "no\\u00a0break"},
      {"zero\u200bwidth", "zero\\u200bwidth"},
      {"rtl\u202eoverride", "rtl\\u202eoverride"},
      {"cut\xc3", "cut\\xc3"},
      {"\xff\xfe", "\\xff\\xfe"},
      // Printable text is kept, quote, backslash and slash included.
      {"caf\u00e9 \u65e5\u672c", "caf\u00e9_\u65e5\u672c"},
      {"say \"hi\"", "say_\"hi\""},
      {"back\\slash", "back\\slash"},
      {"a/b", "a/b"},
      {"#00", "#00"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SafeName(c.name), c.want) << "name: " << c.name;
  }
}

// Next looks a name up and, while it is taken, appends that form's own next suffix and looks
// again. For "a#01", "a", "a" the third request finds P/a taken, then P/a#01 taken too, and ends
// at P/a#01#01.
TEST(ChildNamesTest, MakesEveryNameUnique) {
  struct Case {
    std::string_view title;
    std::vector<std::string_view> requested;
    std::vector<std::string_view> want;
  };
  const Case cases[] = {
      {"distinct names are kept", {"a", "b", "c"}, {"P/a", "P/b", "P/c"}},
      {"repeats are numbered from 01",
       {"a", "a", "b", "a"},
       {"P/a", "P/a#01", "P/b", "P/a#02"}},
      {"empty names are numbered from 00",
       {"", "", ""},
       {"P/#00", "P/#01", "P/#02"}},
      {"a name made safe repeats the name it became",
       {"x y", "x_y", "x\ty"},
       {"P/x_y", "P/x_y#01", "P/x_y#02"}},
      {"a suffix given by hand is skipped",
       {"a#01", "a", "a"},
       {"P/a#01", "P/a", "P/a#01#01"}},
      {"a name like a suffixed one is suffixed itself",
       {"a", "a", "a#01"},
       {"P/a", "P/a#01", "P/a#01#01"}},
      {"the empty name's suffixes are its own",
       {"", "#00", "#00"},
       {"P/#00", "P/#00#01", "P/#00#02"}},
      {"suffixes go past two digits",
       {"a", "a", "a", "a", "a", "a", "a", "a", "a", "a", "a"},
       {"P/a", "P/a#01", "P/a#02", "P/a#03", "P/a#04", "P/a#05", "P/a#06",
        "P/a#07", "P/a#08", "P/a#09", "P/a#10"}},
  };
  for (const Case& c : cases) {
    // New for each case, since the suffix counts live as long as the object.
    ChildNames names("P");
    std::vector<std::string> got;
    for (std::string_view requested : c.requested) {
      got.push_back(names.Next(requested));
    }
    // The views are copied into strings because vectors of different element types do not compare.
    EXPECT_EQ(got, std::vector<std::string>(c.want.begin(), c.want.end()))
        << c.title;
  }
}

// Release erases just the entry of the unsuffixed name, so its count starts over at 1 while
// P/input#01 keeps its own entry.
TEST(ChildNamesTest, AReleasedNameIsGivenAgain) {
  ChildNames names("P");
  EXPECT_EQ(names.Next("input"), "P/input");
  names.Release("input");
  EXPECT_EQ(names.Next("input"), "P/input");
  EXPECT_EQ(names.Next("input"), "P/input#01");
  names.Release("input");
  EXPECT_EQ(names.Next("input"), "P/input");
  // The suffixed form given before stays taken.
  EXPECT_EQ(names.Next("input"), "P/input#01#01");
  // Nothing was given under this name, so the erase finds no entry and changes nothing.
  names.Release("in put");
  EXPECT_EQ(names.Next("in_put"), "P/in_put");
  names.Release("never given");
  EXPECT_EQ(names.Next("x"), "P/x");
}

// Each object has its own map, so equal parent names share no counts, as two runs of one parent
// need.
TEST(ChildNamesTest, EachParentHasItsOwnNames) {
  ChildNames first("TestA");
  ChildNames second("TestA");
  EXPECT_EQ(first.Next("x"), "TestA/x");
  EXPECT_EQ(second.Next("x"), "TestA/x");
  // The parent is used as it stands, slash included; only the requested part goes through
  // SafeName.
  EXPECT_EQ(ChildNames("TestA/x").Next("x"), "TestA/x/x");
}

}  // namespace
}  // namespace harness::detail
