// Fuzz targets whose seeds and corpus files (testdata/fuzz/<Name>/) pass,
// fail, crash and cannot be decoded, for the process tests to replay.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "harness/fuzz.h"
#include "harness/harness.h"

namespace {

// The key of "key=value", or the whole text when it has no '='.
std::string_view Key(std::string_view text) {
  return text.substr(0, text.find('='));
}

}  // namespace

// Seeds and corpus files that all pass.
HARNESS_FUZZ_CASE(FuzzKey) {
  f.Add(std::string("a=1"), 3);
  f.Add("width=", 0);
  f.Fuzz([](harness::TestContext& t, std::string_view text, int width) {
    t.Log("key", Key(text), "width", width);
    HARNESS_EXPECT(t, Key(text).size() <= text.size());
  });
}

// A failure found earlier, committed as a corpus file: a key longer than 4
// bytes is cut.
HARNESS_FUZZ_CASE(FuzzShortKeys) {
  f.Add(std::string("ab=c"));
  f.Fuzz([](harness::TestContext& t, const std::string& text) {
    if (Key(text).size() > 4) t.Error("key too long:", Key(text));
  });
}

// Each argument kind, from seeds and from a corpus file.
HARNESS_FUZZ_CASE(FuzzEveryKind) {
  const std::vector<std::uint8_t> bytes = {0, 255};
  f.Add(std::string("s"), std::string_view("v"), bytes,
        std::span<const std::uint8_t>(bytes), true, 'c',
        static_cast<signed char>(-1), static_cast<unsigned short>(65535), -2,
        4000000000u, -3L, 18446744073709551615ull, 0.5f, -0.25);
  f.Fuzz([](harness::TestContext& t, std::string s, std::string_view v,
            const std::vector<std::uint8_t>& b, std::span<const std::uint8_t> p,
            bool yes, char c, signed char i8, unsigned short u16, int i32,
            unsigned u32, long i64, unsigned long long u64, float x, double y) {
    t.Log(s, v, b.size(), p.size(), yes, c, static_cast<int>(i8), u16, i32, u32,
          i64, u64, x, y);
  });
}

// A seed whose kinds are not the body's: a long where it takes an int, and
// one argument too few.
HARNESS_FUZZ_CASE(FuzzWrongSeed) {
  f.Add(std::string("fits"), 1);
  f.Add(std::string("long"), 2L);
  f.Add(std::string("short"));
  f.Fuzz([](harness::TestContext& t, std::string_view text, int n) {
    t.Log(text, n);
  });
}

// Corpus files that cannot be decoded, of the wrong kinds, and one that can.
HARNESS_FUZZ_CASE(FuzzBadFiles) {
  f.Fuzz([](harness::TestContext& t, std::string_view text, bool flag) {
    t.Log(text, flag);
  });
}

// A body that throws on one input, fails on another and skips a third.
HARNESS_FUZZ_CASE(FuzzEndings) {
  f.Add(std::string("pass"));
  f.Add(std::string("throw"));
  f.Add(std::string("fatal"));
  f.Add(std::string("skip"));
  f.Fuzz([](harness::TestContext& t, std::string_view word) {
    if (word == "throw") throw std::runtime_error("thrown by the body");
    if (word == "fatal") t.Fatal("fatal in the body");
    if (word == "skip") t.Skip("skipped by the body");
  });
}

// A body that crashes on its second seed.
HARNESS_FUZZ_CASE(FuzzCrash) {
  f.Add(0);
  f.Add(1);
  f.Fuzz([](harness::TestContext& t, int n) {
    t.Log("input", n);
    if (n == 1) std::abort();
  });
}

// Routines that use f wrongly.
HARNESS_FUZZ_CASE(FuzzNoBody) { f.Add(1); }

HARNESS_FUZZ_CASE(FuzzLateSeed) {
  f.Fuzz([](harness::TestContext&, int) {});
  f.Add(2);
  f.Fuzz([](harness::TestContext&, int) {});
}

HARNESS_TEST_CASE(TestBeside) { t.Log("a test beside the fuzz targets"); }

// Clean-ups and temporary directories in the body: each input has its own,
// released when its subtest ends.
HARNESS_FUZZ_CASE(FuzzResources) {
  f.Add(1);
  f.Add(2);
  f.Fuzz([](harness::TestContext& t, int n) {
    static std::string previous;
    if (!previous.empty()) {
      t.Log("the last input's directory is gone:",
            !std::filesystem::exists(previous));
    }
    const std::string dir = t.TempDir();
    previous = dir;
    t.Cleanup([&t, n] { t.Log("clean-up of input", n); });
    std::FILE* file = std::fopen((dir + "/kept").c_str(), "w");
    HARNESS_REQUIRE(t, file != nullptr);
    std::fclose(file);
  });
}
