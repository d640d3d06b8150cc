// Temporary directories: new and empty on each call, under $TMPDIR, kept
// through the clean-ups and removed with their contents after them, also
// when the test body threw; a directory that cannot be made fails the test.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "harness/harness.h"

namespace {

namespace fs = std::filesystem;

// The directories the tests above TestTempDirsRemoved made, in order.
std::vector<std::string> made;

}  // namespace

HARNESS_TEST_CASE(TestTempDir) {
  const std::string first = t.TempDir();
  t.Cleanup([&t, first] {
    HARNESS_EXPECT(t, fs::exists(first), "during the clean-ups");
  });
  const std::string second = t.TempDir();
  made.push_back(first);
  made.push_back(second);
  HARNESS_EXPECT(t, first != second);
  HARNESS_EXPECT(t, fs::is_directory(second));
  HARNESS_EXPECT(t, fs::is_empty(first));
  HARNESS_EXPECT(t, fs::path(first).parent_path().filename().string().find(
                        "TestTempDir-") == 0u);
  const char* tmpdir = std::getenv("TMPDIR");
  const fs::path parent = tmpdir != nullptr && *tmpdir ? tmpdir : "/tmp";
  HARNESS_EXPECT(t, fs::path(first).parent_path().parent_path() == parent);
  fs::create_directories(first + "/nested/deeper");
  std::ofstream(first + "/nested/deeper/file") << "kept until the end";
}

HARNESS_TEST_CASE(TestTempDirAfterThrow) {
  made.push_back(t.TempDir());
  std::ofstream(made.back() + "/file") << "removed anyway";
  throw std::runtime_error("body threw");
}

HARNESS_TEST_CASE(TestTempDirsRemoved) {
  HARNESS_REQUIRE(t, made.size() == 3u);
  for (const std::string& dir : made) {
    HARNESS_EXPECT(t, !fs::exists(fs::path(dir).parent_path()));
  }
}

HARNESS_TEST_CASE(TestTempDirCannotBeMade) {
  t.Setenv("TMPDIR", "/nonexistent-dir");
  t.TempDir();
  t.Log("never logged");
}
