/*
 * Checks the choice of the parent directory and the life of a test's temporary directories against
 * the real file system. The fixture uses TempDirs itself to get a private parent, so an assertion
 * that the parent is empty sees only what the test under way made. The failure cases compare
 * message text as well as results.
 */
#include "temp_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace harness::detail {
namespace {

namespace fs = std::filesystem;

// A parent of the test's own, so that nothing else's directories interfere.
class TempDirsTest : public ::testing::Test {
 protected:
  // parent_maker goes out of scope here without removing anything, as only RemoveAll deletes;
  // TearDown does that job.
  void SetUp() override {
    std::string error;
    TempDirs parent_maker("TempDirsTest", TempParent());
    std::optional<std::string> made = parent_maker.Make(error);
    ASSERT_TRUE(made) << error;
    parent_ = *made;
  }
  // parent_ is the numbered directory "001", so its parent path is the root made by mkdtemp, and
  // removing that leaves nothing behind.
  void TearDown() override { fs::remove_all(parent_.parent_path()); }

  fs::path parent_;
};

// The test runner's directory first, then TMPDIR, then /tmp; an empty
// value counts as unset.
TEST(TempParentTest, TestRunnerDirectoryThenTmpdirThenSlashTmp) {
  struct Case {
    const char* test_tmpdir;  // null: unset
    const char* tmpdir;
    const char* want;
  };
  const Case kCases[] = {
      {"/runner", "/tmp-env", "/runner"},
      {nullptr, "/tmp-env", "/tmp-env"},
      {"", "/tmp-env", "/tmp-env"},
      {nullptr, nullptr, "/tmp"},
      {"", "", "/tmp"},
      {"/runner", nullptr, "/runner"},
  };
  const auto set = [](const char* name, const char* value) {
    if (value == nullptr) {
      unsetenv(name);
    } else {
      setenv(name, value, 1);
    }
  };
  const char* saved_test = std::getenv("TEST_TMPDIR");
  // The values are copied because setenv and unsetenv may invalidate what getenv returned. The two
  // flags keep an unset variable apart from an empty one, so each is restored as it was.
  const std::string saved_test_value = saved_test ? saved_test : "";
  const char* saved = std::getenv("TMPDIR");
  const std::string saved_value = saved ? saved : "";
  const bool had_test = saved_test != nullptr;
  const bool had = saved != nullptr;
  for (const Case& c : kCases) {
    set("TEST_TMPDIR", c.test_tmpdir);
    set("TMPDIR", c.tmpdir);
    EXPECT_EQ(TempParent(), c.want);
  }
  set("TEST_TMPDIR", had_test ? saved_test_value.c_str() : nullptr);
  set("TMPDIR", had ? saved_value.c_str() : nullptr);
}

TEST_F(TempDirsTest, EachCallMakesANewEmptyDirectoryAllRemovedAtOnce) {
  // The '/', the space and the '#' each become '_', which gives the "TestParse_odd_name_01-"
  // expected below; the six characters after it vary.
  TempDirs dirs("TestParse/odd name#01", parent_.string());
  std::string error;
  const std::optional<std::string> first = dirs.Make(error);
  const std::optional<std::string> second = dirs.Make(error);
  ASSERT_TRUE(first && second) << error;
  EXPECT_NE(*first, *second);
  const fs::path root = fs::path(*first).parent_path();
  EXPECT_EQ(root, fs::path(*second).parent_path());
  EXPECT_EQ(root.parent_path(), parent_);
  EXPECT_TRUE(root.filename().string().starts_with("TestParse_odd_name_01-"))
      << root;
  for (const std::string& dir : {*first, *second}) {
    EXPECT_TRUE(fs::is_directory(dir)) << dir;
    EXPECT_TRUE(fs::is_empty(dir)) << dir;
  }
  // A file inside a nested directory makes RemoveAll prove that it works recursively, since a
  // plain rmdir would fail here.
  fs::create_directory(*first + "/nested");
  std::ofstream(*first + "/nested/file") << "content";

  EXPECT_TRUE(dirs.RemoveAll(error)) << error;
  EXPECT_FALSE(fs::exists(root));
}

TEST_F(TempDirsTest, NothingMadeNothingRemoved) {
  // The constructor must not touch the disk, and RemoveAll without a root is a success.
  TempDirs dirs("TestUnused", parent_.string());
  std::string error;
  EXPECT_TRUE(dirs.RemoveAll(error));
  EXPECT_TRUE(fs::is_empty(parent_));
}

TEST_F(TempDirsTest, MakeFailureSaysWhy) {
  // mkdtemp makes only the last part of a path, so an absent parent fails with ENOENT, whose text
  // ends the expected message.
  TempDirs missing("TestMissing", (parent_ / "absent").string());
  std::string error;
  EXPECT_FALSE(missing.Make(error));
  EXPECT_EQ(error, "cannot create a directory " + parent_.string() +
                       "/absent/TestMissing-XXXXXX: No such file or directory");
}

TEST_F(TempDirsTest, RemoveFailureSaysWhy) {
  // Root bypasses the permission check that this test depends on.
  if (geteuid() == 0) GTEST_SKIP() << "root removes what it likes";
  std::string error;
  TempDirs locked("TestLocked", parent_.string());
  const std::optional<std::string> dir = locked.Make(error);
  ASSERT_TRUE(dir) << error;
  std::ofstream(*dir + "/file") << "content";
  // Without write permission on the directory its file cannot be unlinked, so the removal of the
  // root fails.
  chmod(dir->c_str(), 0500);
  EXPECT_FALSE(locked.RemoveAll(error));
  EXPECT_TRUE(error.starts_with("cannot remove " +
                                fs::path(*dir).parent_path().string() + ": "))
      << error;
  // Gives the permission back so that TearDown can delete the tree.
  chmod(dir->c_str(), 0700);
}

}  // namespace
}  // namespace harness::detail
