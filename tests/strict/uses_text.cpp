// What test code does with the text the harness takes and gives back (a
// name, a temporary directory), beside the standard strings, streams and
// paths, under the strict warnings of strict_headers.sh.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "harness/harness.h"

namespace {

// A matcher of the user's own with no DescribeNegationTo, so the death check below has to accept
// one that can describe just its positive form.
struct ContainsText {
  std::string part;
  bool Matches(std::string_view text) const {
    return text.find(part) != std::string_view::npos;
  }
  void DescribeTo(std::string& out) const { out += "contains " + part; }
};

}  // namespace

void UsesName(harness::TestContext& t) {
  const std::string name(t.Name());
  const std::string copied = t.Name();
  const std::string_view view = t.Name();
  // Where the conversion makes a temporary string, binding it to a const reference extends its
  // life to the end of the function.
  const std::string& bound = t.Name();
  std::string assigned;
  // Assignment, += and append each take the name, so the string ends up holding it three times: 24
  // characters for "UsesName".
  assigned = t.Name();
  assigned += t.Name();
  assigned.append(t.Name());
  std::cout << t.Name() << " " << harness::Text("text") << '\n';
  std::map<std::string, int> counts;
  ++counts[t.Name()];
  // The same key as the line above, so the map keeps one entry, with a count of 2.
  ++counts[std::string(t.Name())];
  std::map<std::string_view, int> views;
  ++views[t.Name()];
  std::vector<std::string> names;
  names.push_back(t.Name());
  names.emplace_back(t.Name());
  const auto text = t.Name();
  // The operands cover comparisons from either side and with each string type. text and name hold
  // the same name, so the condition is true even when the first two comparisons are not.
  if (t.Name() == "UsesName" || "UsesName" == t.Name() || text == name ||
      view == t.Name() || t.Name() != copied || bound < t.Name()) {
    // substr throws std::out_of_range when the start lies past the end, so the name needs at least
    // 4 characters. "UsesName" gives "Name".
    t.Log("name", t.Name(), name, view, text.substr(4), text.size());
  }
  if (t.Name().starts_with("Uses") && t.Name().find('/') == std::string::npos &&
      t.Name().find("Name") != std::string_view::npos) {
    t.Log(std::string(t.Name()) + "/sub", assigned, counts.size(), views.size(),
          names.size());
  }
  HARNESS_EXPECT(t, t.Name() == "UsesName");
  HARNESS_EXPECT(t, name == t.Name(), "for", t.Name());
  HARNESS_EXPECT_THAT(t, t.Name(), harness::StartsWith(name));
  HARNESS_EXPECT_THAT(t, name, harness::EndsWith(t.Name()));
  HARNESS_EXPECT_THAT(t, t.Name(), harness::Contains(view));
}

void UsesTempDir(harness::TestContext& t) {
  const std::string dir = t.TempDir();
  const std::string file = t.TempDir() + "/file";
  std::ofstream out(t.TempDir() + "/words.txt");
  std::ofstream other(dir + "/other.txt");
  // The temporary string lives until the end of the full expression, so the pointer from c_str is
  // still good while fopen reads it.
  std::FILE* const opened = std::fopen((t.TempDir() + "/f").c_str(), "w");
  if (opened != nullptr) std::fclose(opened);
  const std::filesystem::path path = t.TempDir();
  const std::filesystem::path sub = std::filesystem::path(t.TempDir()) / "sub";
  std::filesystem::create_directories(t.TempDir() + "/a/b");
  if (!std::filesystem::exists(t.TempDir())) t.Fatal("no directory");
  // Declared auto so that the type TempDir itself returns has to support +=, + and c_str. The
  // value grows to the directory followed by /kept/xy.
  auto kept = t.TempDir();
  kept += "/kept";
  kept = kept + '/' + std::string("x") + std::string_view("y");
  std::vector<std::string> dirs;
  dirs.push_back(t.TempDir());
  t.Log("dirs", dir, file, path, sub, kept, kept.c_str(), t.TempDir());
  HARNESS_EXPECT(t, !t.TempDir().empty());
  HARNESS_EXPECT(t, kept != dir, "in", t.TempDir());
  // substr cuts at the end of the text, so a directory shorter than 4 characters is compared
  // whole.
  HARNESS_EXPECT_THAT(t, t.TempDir(), harness::StartsWith(dir.substr(0, 4)));
}

void UsesTakenText(harness::TestContext& t) {
  const std::string name = "sub";
  const std::string_view view = "view";
  t.Run(name, [](harness::TestContext&) {});
  t.Run(name + "/2", [](harness::TestContext&) {});
  t.Run(view, [](harness::TestContext&) {});
  t.Run(t.Name(), [](harness::TestContext&) {});
  t.Setenv(name, view);
  t.Setenv("NAME", std::string("value"));
  // "boo" is a part of the message "boom" and not all of it, so the check can hold only if a plain
  // string is looked for inside the message.
  HARNESS_EXPECT_THROWS_WITH(t, throw std::runtime_error("boom"),
                             std::runtime_error, std::string("boo"));
  HARNESS_EXPECT_THAT(t, std::string("abc"),
                      harness::MatchesRegex(std::string("a.c")));
  // std::abort ends the process that runs it, so the checks after this one are reached only if the
  // statement runs in another process.
  HARNESS_EXPECT_DEATH(t, std::abort(), std::string(""));
  HARNESS_EXPECT_DEATH(t, std::abort(), std::string_view(""));
  HARNESS_EXPECT_DEATH(t, std::abort(), ContainsText{""});
}

void UsesBenchText(harness::BenchContext& b) {
  const std::string unit = "items/op";
  b.ReportMetric(1.0, unit);
  b.ReportMetric(2.0, std::string_view("x/op"));
  b.Run(std::string("sub"), [](harness::BenchContext&) {});
}

const harness::Suite kSuite{
    std::string_view("orvane/tests/strict"),
    {HARNESS_TEST(UsesName, harness::Labels{std::string_view("a"), "b"}),
     HARNESS_TEST(UsesTempDir), HARNESS_TEST(UsesTakenText)},
    {HARNESS_BENCHMARK(UsesBenchText)}};

std::size_t UsesSuiteLists() {
  // The span does not own the tests. It stays good because kSuite is a constant with static
  // storage.
  const std::span<const harness::Test> tests = kSuite.Tests();
  std::size_t labels = 0;
  for (const harness::Test& test : kSuite.Tests()) {
    for (std::string_view label : test.labels.Names()) labels += label.size();
  }
  const std::string package(kSuite.PackagePath());
  // front needs a span that is not empty, which the three tests listed in kSuite provide.
  const std::string_view first = tests.front().name;
  return tests.size() + labels + package.size() + first.size() +
         kSuite.Benchmarks().size();
}
