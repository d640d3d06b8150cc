/*
 * Checks that a ByteBuffer appends in order, survives reallocation and moves, and respects its
 * limits on memory. The ordinary cases run in the test process and compare the buffer with an
 * expected vector. The two memory cases fork a child that does the work and returns its verdict as
 * an exit status, which the parent then checks; they are skipped in sanitized builds.
 */
#include "bytes/byte_buffer.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

#include "sanitizers.h"

namespace bytes {
namespace {

constexpr bool kSanitized =
    harness::detail::kSanitizer != harness::detail::Sanitizer::kNone;

std::vector<std::uint8_t> Contents(const ByteBuffer& buffer) {
  return {buffer.Bytes().begin(), buffer.Bytes().end()};
}

TEST(ByteBufferTest, NewBufferIsEmpty) {
  ByteBuffer buffer;
  EXPECT_EQ(buffer.Size(), 0u);
  EXPECT_TRUE(buffer.Bytes().empty());
}

TEST(ByteBufferTest, WriteAppendsAndReportsFullLength) {
  struct Case {
    std::vector<std::vector<std::uint8_t>> writes;
    std::vector<std::uint8_t> contents;
  };
  const Case cases[] = {
      {{{}}, {}},
      {{{42}}, {42}},
      {{{1, 2}, {}, {3}}, {1, 2, 3}},
      {{{0}, {255}, {0, 255}}, {0, 255, 0, 255}},
  };
  for (const Case& c : cases) {
    ByteBuffer buffer;
    for (const auto& write : c.writes) {
      const WriteResult result = buffer.Write(write);
      EXPECT_EQ(result.count, static_cast<std::int64_t>(write.size()));
      EXPECT_EQ(result.error, "");
    }
    EXPECT_EQ(Contents(buffer), c.contents);
  }
}

TEST(ByteBufferTest, GrowsAcrossManyReallocationsKeepingOrder) {
  ByteBuffer buffer;
  std::vector<std::uint8_t> expected;
  for (int i = 0; i < 100'000; ++i) {
    // Since 7 is odd, the low byte of i * 7 takes all 256 values before repeating, so a misplaced
    // block is unlikely to go unnoticed. Capacity doubles from 64 to 131072 on the way to 100,000
    // bytes.
    const std::uint8_t byte[] = {static_cast<std::uint8_t>(i * 7)};
    buffer.Write(byte);
    expected.push_back(byte[0]);
  }
  EXPECT_EQ(Contents(buffer), expected);
  EXPECT_GE(buffer.Capacity(), buffer.Size());
}

TEST(ByteBufferTest, MoveTransfersContents) {
  ByteBuffer source;
  const std::uint8_t bytes[] = {1, 2, 3};
  source.Write(bytes);
  ByteBuffer target(std::move(source));
  EXPECT_EQ(Contents(target), (std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_EQ(source.Size(), 0u);
  // Assigns back into the moved-from buffer, which must still be usable; its null storage makes
  // the free in the assignment a no-op.
  source = std::move(target);
  EXPECT_EQ(Contents(source), (std::vector<std::uint8_t>{1, 2, 3}));
}

// Runs `child` in a forked process and returns its exit status, so that
// resource limits and peak memory are the child's alone.
template <typename Child>
int InChild(Child child) {
  const pid_t pid = fork();
  // _exit ends the child here, without running exit handlers or flushing inherited stdio buffers,
  // so it never goes on to run the remaining tests.
  if (pid == 0) _exit(child());
  int status = 0;
  waitpid(pid, &status, 0);
  // A child killed by a signal yields 128 plus the signal number, for example 137 for signal 9, so
  // a crash cannot pass for status 0.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(ByteBufferTest, ThrowsBadAllocWhenItCannotGrowAndKeepsContents) {
  if (kSanitized) GTEST_SKIP() << "sanitizers reserve address space";
  const int status = InChild([] {
    rlimit limit{};
    getrlimit(RLIMIT_AS, &limit);
    // Caps address space at 512 MiB. Capacity doubles from 1 MiB, so at the latest the step from
    // 256 to 512 MiB fails, because the program's own mappings also count.
    limit.rlim_cur = 512u << 20;
    if (setrlimit(RLIMIT_AS, &limit) != 0) return 3;
    ByteBuffer buffer;
    const std::vector<std::uint8_t> chunk(1 << 20, 42);
    std::size_t before = 0;
    try {
      for (;;) {
        // Taken before each write, so the handler can tell whether the failed one changed the
        // size. Exit status 1 means the size changed, 2 a changed byte and 3 that the limit could
        // not be set.
        before = buffer.Size();
        buffer.Write(chunk);
      }
    } catch (const std::bad_alloc&) {
      if (buffer.Size() != before) return 1;
      for (std::uint8_t b : buffer.Bytes()) {
        if (b != 42) return 2;
      }
      return 0;
    }
  });
  EXPECT_EQ(status, 0);
}

TEST(ByteBufferTest, GrowthPeaksNearFinalSize) {
  if (kSanitized) GTEST_SKIP() << "sanitizers use an allocator of their own";
  // Growing to 256 MiB one byte at a time must not hold two blocks at once:
  // the peak resident size stays within 15% of the contents.
  constexpr std::size_t kSize = 256u << 20;
  const int status = InChild([] {
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    ByteBuffer buffer;
    const std::uint8_t byte[] = {42};
    for (std::size_t i = 0; i < kSize; ++i) buffer.Write(byte);
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    const double grown_kib = static_cast<double>(after.ru_maxrss);
    // Linux reports ru_maxrss in KiB as a peak for the process, so the earlier peak is added to
    // the allowance: 1.15 * 262144, about 301466 KiB.
    return grown_kib < 1.15 * (kSize >> 10) + before.ru_maxrss ? 0 : 1;
  });
  EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace bytes
