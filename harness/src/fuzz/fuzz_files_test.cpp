#include "fuzz_files.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

namespace harness::detail {
namespace {

TEST(ContentName, SixteenHexDigitsThatDependOnEveryByte) {
  const std::string_view texts[] = {
      "",
      "orvane fuzz v1\nstring(\"BUG!\")\n",
      "orvane fuzz v1\nstring(\"BUG?\")\n",
      "orvane fuzz v1\nstring(\"BUG!\")",
      std::string_view("a\0b", 3),
      std::string_view("a\0c", 3),
  };
  std::set<std::string> names;
  for (std::string_view text : texts) {
    const std::string name = ContentName(text);
    EXPECT_EQ(name.size(), 16u) << name;
    EXPECT_EQ(name.find_first_not_of("0123456789abcdef"), std::string::npos)
        << name;
    EXPECT_EQ(ContentName(text), name) << "the same content, the same name";
    names.insert(name);
  }
  EXPECT_EQ(names.size(), std::size(texts));
  // Fixed by the content alone, on every machine and in every build.
  EXPECT_EQ(ContentName(""), "cbf29ce484222325");
}

TEST(FuzzCacheDirectory, FromTheFlagOrTheEnvironment) {
  struct Case {
    std::string_view flag, package, name, xdg, home, want;
  };
  const Case cases[] = {
      {"/tmp/c", "example.org/p", "FuzzX", "/x", "/h", "/tmp/c/FuzzX"},
      {"rel", "p", "FuzzX", "", "", "rel/FuzzX"},
      {"", "example.org/p", "FuzzX", "/x", "/h",
       "/x/orvane/fuzz/example.org/p/FuzzX"},
      // XDG_CACHE_HOME counts only as an absolute path.
      {"", "example.org/p", "FuzzX", "x", "/h",
       "/h/.cache/orvane/fuzz/example.org/p/FuzzX"},
      {"", "p", "FuzzX", "", "/h", "/h/.cache/orvane/fuzz/p/FuzzX"},
      {"", "p", "FuzzX", "", "", ""},
      // A package path cannot climb out of the cache or hide a level.
      {"", "../../etc", "FuzzX", "/x", "", "/x/orvane/fuzz/__/__/etc/FuzzX"},
      {"", "a//b/./c d", "FuzzX", "/x", "", "/x/orvane/fuzz/a/b/_/c_d/FuzzX"},
      {"", "", "FuzzX", "/x", "", "/x/orvane/fuzz/FuzzX"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FuzzCacheDirectory(c.flag, c.package, c.name, c.xdg, c.home),
              c.want)
        << c.flag << " " << c.package << " " << c.xdg << " " << c.home;
  }
}

}  // namespace
}  // namespace harness::detail
