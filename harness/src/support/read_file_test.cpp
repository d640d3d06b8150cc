/*
 * Checks a whole-file read against a temporary file, then a removed path and a directory.
 */
#include "read_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace harness::detail {
namespace {

TEST(ReadFileTest, ReadsEveryByteOrSaysItCannot) {
  char path[] = "/tmp/read_file_test.XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  // The length is explicit because the text holds a NUL: 5 + 1 + 1 + 5 = 12 bytes.
  const std::string written("line\n\0\xff tail", 12);
  ASSERT_EQ(write(fd, written.data(), written.size()),
            static_cast<ssize_t>(written.size()));
  close(fd);
  std::string content = "stale";
  EXPECT_TRUE(ReadFile(path, content));
  EXPECT_EQ(content, written);
  std::remove(path);
  EXPECT_FALSE(ReadFile(path, content));
  EXPECT_FALSE(ReadFile("/", content));
}

}  // namespace
}  // namespace harness::detail
