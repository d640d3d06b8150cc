#include "alloc_counter.h"

#include <gtest/gtest.h>
#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "harness/keep.h"
#include "sanitizers.h"

// Whose allocator serves the tests: glibc's, counted by interposition, or a
// sanitizer's, counted through its allocation hooks.
using Allocator = harness::detail::Sanitizer;
constexpr Allocator kAllocator = harness::detail::kSanitizer;

// A sanitizer reports an allocation it cannot make as an error and ends the
// process, unless told to return null as the C library does; the failed calls
// below need the C library's behaviour.
extern "C" const char* __asan_default_options() {
  return "allocator_may_return_null=1";
}
extern "C" const char* __tsan_default_options() {
  return "allocator_may_return_null=1";
}

namespace harness::detail {
namespace {

using Figures = std::pair<std::uint64_t, std::uint64_t>;

Figures AsFigures(AllocCounts counts) { return {counts.allocs, counts.bytes}; }

// Runs `body` `iterations` times with counting on, as a benchmark call would.
template <typename Body>
Figures Measure(int iterations, Body body) {
  AllocCounter::Reset();
  AllocCounter::Start();
  for (int i = 0; i < iterations; ++i) body();
  AllocCounter::Stop();
  return AsFigures(AllocCounter::Read());
}

void WaitFor(const std::atomic<int>& phase, int value) {
  while (phase.load(std::memory_order_acquire) != value) {
    std::this_thread::yield();
  }
}

class AllocCounterTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!AllocCounter::Available()) {
      GTEST_SKIP() << "built without allocation counting";
    }
  }
};

struct Payload {
  char bytes[24];
};

// Above the default new alignment, so `new Wide` takes the aligned operator.
struct alignas(64) Wide {
  char bytes[128];
};

struct CountCase {
  const char* what;
  std::uint64_t allocs;
  std::uint64_t bytes;
  void (*body)();
};

// Each body keeps its pointers observable through harness::Keep so that the
// compiler cannot pair the allocation with its release and drop both.
const CountCase kCountCases[] = {
    {"operator new goes through malloc once", 1, sizeof(Payload),
     [] {
       auto* p = new Payload;
       Keep(p);
       delete p;
     }},
    {"operator new[]", 1, 100,
     [] {
       auto* p = new char[100];
       Keep(p);
       delete[] p;
     }},
    {"aligned operator new", 1, sizeof(Wide),
     [] {
       auto* p = new Wide;
       Keep(p);
       delete p;
     }},
    {"malloc", 1, 33,
     [] {
       void* p = std::malloc(33);
       Keep(p);
       std::free(p);
     }},
    {"malloc of zero bytes", 1, 0,
     [] {
       void* p = std::malloc(0);
       Keep(p);
       std::free(p);
     }},
    {"calloc counts count * size", 1, 7 * 12,
     [] {
       void* p = std::calloc(7, 12);
       Keep(p);
       std::free(p);
     }},
    {"realloc counts its new size", 2, 10 + 1000,
     [] {
       void* p = std::malloc(10);
       Keep(p);
       p = std::realloc(p, 1000);
       Keep(p);
       std::free(p);
     }},
    {"realloc of null is a malloc", 1, 50,
     [] {
       void* p = std::realloc(nullptr, 50);
       Keep(p);
       std::free(p);
     }},
    {"realloc to zero frees and counts nothing", 1, 10,
     [] {
       void* p = std::malloc(10);
       Keep(p);
       void* q = std::realloc(p, 0);
       Keep(q);
       std::free(q);
     }},
    {"reallocarray, which glibc builds on realloc", 1, 10 * 8,
     [] {
       void* p = reallocarray(nullptr, 10, 8);
       Keep(p);
       std::free(p);
     }},
    {"aligned_alloc", 1, 96,
     [] {
       void* p = std::aligned_alloc(32, 96);
       Keep(p);
       std::free(p);
     }},
    {"posix_memalign", 1, 200,
     [] {
       void* p = nullptr;
       if (posix_memalign(&p, 64, 200) == 0) {
         Keep(p);
         std::free(p);
       }
     }},
    {"memalign", 1, 72,
     [] {
       void* p = memalign(64, 72);
       Keep(p);
       std::free(p);
     }},
    {"valloc", 1, 100,
     [] {
       void* p = valloc(100);
       Keep(p);
       std::free(p);
     }},
    {"pvalloc counts the bytes asked for, not the page", 1, 100,
     [] {
       void* p = pvalloc(100);
       Keep(p);
       std::free(p);
     }},
    {"allocations inside the C library", 1, sizeof("allocation"),
     [] {
       char* p = strdup("allocation");
       Keep(p);
       std::free(p);
     }},
};

// Where a sanitizer's allocator reports differently from glibc's, the count
// per call it gives instead. These are the sanitizer's own behaviour, not the
// counter's: its hooks are all the counter sees.
struct Difference {
  Allocator allocator;
  std::string_view what;
  std::uint64_t allocs;
  std::uint64_t bytes;
};

const std::uint64_t kPageSize =
    static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));

const Difference kDifferences[] = {
    // AddressSanitizer hands out one byte for malloc(0) and reports that.
    {Allocator::kAddress, "malloc of zero bytes", 1, 1},
    // It rounds pvalloc up to whole pages before allocating.
    {Allocator::kAddress, "pvalloc counts the bytes asked for, not the page", 1,
     kPageSize},
    // ThreadSanitizer (clang 14) calls no hook from these functions.
    {Allocator::kThread, "aligned_alloc", 0, 0},
    {Allocator::kThread, "posix_memalign", 0, 0},
    {Allocator::kThread, "memalign", 0, 0},
    {Allocator::kThread, "valloc", 0, 0},
    {Allocator::kThread, "pvalloc counts the bytes asked for, not the page", 0,
     0},
    // It reports reallocarray(p, 10, 8) as 10 bytes: its first count only.
    {Allocator::kThread, "reallocarray, which glibc builds on realloc", 1, 10},
};

Figures Expected(const CountCase& c) {
  for (const Difference& d : kDifferences) {
    if (d.allocator == kAllocator && d.what == c.what) {
      return {d.allocs, d.bytes};
    }
  }
  return {c.allocs, c.bytes};
}

TEST_F(AllocCounterTest, CountsEachAllocationOnceWithTheBytesAskedFor) {
  constexpr int kIterations = 7;
  for (const CountCase& c : kCountCases) {
    SCOPED_TRACE(c.what);
    const Figures per_call = Expected(c);
    EXPECT_EQ(
        Measure(kIterations, c.body),
        Figures(kIterations * per_call.first, kIterations * per_call.second));
  }
}

TEST_F(AllocCounterTest, CountsEveryGrowthOfAVector) {
  std::vector<int> v;
  Figures expected{0, 0};
  AllocCounter::Reset();
  AllocCounter::Start();
  for (int i = 0; i < 1000; ++i) {
    const std::size_t before = v.capacity();
    v.push_back(i);
    if (v.capacity() != before) {
      ++expected.first;
      expected.second += v.capacity() * sizeof(int);
    }
  }
  AllocCounter::Stop();
  Keep(v.data());
  EXPECT_GT(expected.first, 1u);
  EXPECT_EQ(AsFigures(AllocCounter::Read()), expected);
}

TEST_F(AllocCounterTest, FailedCallsKeepTheirErrorsAndCountNothing) {
  // Volatile, so that the compiler neither warns about nor folds the calls.
  volatile std::size_t huge = std::numeric_limits<std::size_t>::max() - 4096;
  volatile std::size_t non_power_of_two = 48;
  int sentinel = 0;
  void* p = &sentinel;
  AllocCounter::Reset();
  AllocCounter::Start();
  const int bad_alignment = posix_memalign(&p, 24, 16);
  const int zero_alignment = posix_memalign(&p, 0, 16);
  const int small_alignment = posix_memalign(&p, 4, 16);
  const int too_large = posix_memalign(&p, 64, huge);
  // clang assumes the allocator touches no memory of the caller's, errno
  // included, so without KeepMemory it would reuse the 0 stored before.
  errno = 0;
  void* aligned = std::aligned_alloc(non_power_of_two, 96);
  KeepMemory();
  const int aligned_errno = errno;
  errno = 0;
  void* large = std::malloc(huge);
  KeepMemory();
  const int large_errno = errno;
  void* overflowing = std::calloc(huge, 16);
  AllocCounter::Stop();

  EXPECT_EQ(bad_alignment, EINVAL);
  EXPECT_EQ(zero_alignment, EINVAL);
  EXPECT_EQ(small_alignment, EINVAL);
  EXPECT_EQ(too_large, ENOMEM);
  EXPECT_EQ(p, &sentinel);
  EXPECT_EQ(aligned, nullptr);
  EXPECT_EQ(aligned_errno, EINVAL);
  EXPECT_EQ(large, nullptr);
  EXPECT_EQ(large_errno, ENOMEM);
  EXPECT_EQ(overflowing, nullptr);
  EXPECT_EQ(AsFigures(AllocCounter::Read()), Figures(0, 0));
}

TEST_F(AllocCounterTest, SumsTheMeasuringThreadAndOtherThreads) {
  constexpr int kWorkerAllocs = 25;
  constexpr std::size_t kWorkerSize = 48;
  constexpr int kOwnAllocs = 3;
  constexpr std::size_t kOwnSize = 16;
  std::atomic<int> phase{0};
  // Started, and past its start-up, before counting starts: starting a
  // thread allocates, and under AddressSanitizer the new thread itself does.
  std::thread worker([&] {
    void* ptrs[kWorkerAllocs];
    phase.store(1, std::memory_order_release);
    WaitFor(phase, 2);
    for (void*& p : ptrs) {
      p = std::malloc(kWorkerSize);
      Keep(p);
    }
    phase.store(3, std::memory_order_release);
    for (void* p : ptrs) std::free(p);
  });

  void* own[kOwnAllocs];
  WaitFor(phase, 1);
  AllocCounter::Reset();
  AllocCounter::Start();
  phase.store(2, std::memory_order_release);
  for (void*& p : own) {
    p = std::malloc(kOwnSize);
    Keep(p);
  }
  WaitFor(phase, 3);
  AllocCounter::Stop();
  worker.join();
  for (void* p : own) std::free(p);

  EXPECT_EQ(AsFigures(AllocCounter::Read()),
            Figures(kWorkerAllocs + kOwnAllocs,
                    kWorkerAllocs * kWorkerSize + kOwnAllocs * kOwnSize));
}

// A measurement may start on a different thread from the last one; the thread
// that measured before is then just another thread, and its allocations count.
TEST_F(AllocCounterTest, FollowsTheThreadThatStartedLast) {
  Measure(1, [] {
    void* p = std::malloc(8);
    Keep(p);
    std::free(p);
  });

  std::atomic<int> phase{0};
  Figures seen{0, 0};
  std::thread measurer([&] {
    AllocCounter::Reset();
    AllocCounter::Start();
    phase.store(1, std::memory_order_release);
    WaitFor(phase, 2);
    void* p = std::malloc(20);
    Keep(p);
    AllocCounter::Stop();
    std::free(p);
    seen = AsFigures(AllocCounter::Read());
  });
  WaitFor(phase, 1);
  void* p = std::malloc(300);
  Keep(p);
  phase.store(2, std::memory_order_release);
  measurer.join();
  std::free(p);

  EXPECT_EQ(seen, Figures(2, 320));
  EXPECT_EQ(AsFigures(AllocCounter::Read()), Figures(2, 320));
}

TEST_F(AllocCounterTest, CountsOnlyWhileStartedUntilReset) {
  auto allocate = [](std::size_t size) {
    void* p = std::malloc(size);
    Keep(p);
    std::free(p);
  };
  AllocCounter::Reset();
  allocate(1000);
  EXPECT_EQ(AsFigures(AllocCounter::Read()), Figures(0, 0));

  AllocCounter::Start();
  allocate(10);
  AllocCounter::Stop();
  allocate(1000);
  EXPECT_EQ(AsFigures(AllocCounter::Read()), Figures(1, 10));

  AllocCounter::Start();
  allocate(30);
  AllocCounter::Stop();
  EXPECT_EQ(AsFigures(AllocCounter::Read()), Figures(2, 40));

  AllocCounter::Reset();
  EXPECT_EQ(AsFigures(AllocCounter::Read()), Figures(0, 0));
}

TEST(AllocCounterOffTest, CountsNothing) {
  if (AllocCounter::Available()) GTEST_SKIP() << "built with counting";
  EXPECT_EQ(Measure(3,
                    [] {
                      void* p = std::malloc(64);
                      Keep(p);
                      std::free(p);
                    }),
            Figures(0, 0));
}

}  // namespace
}  // namespace harness::detail
