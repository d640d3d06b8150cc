#include "standard_streams.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <mutex>

#include "abrupt_end.h"

namespace harness::detail {

namespace {

// Long enough for a reader that is merely slow, short enough that an end
// whose writer is stuck for good still writes its last words.
constexpr std::int64_t kLongestWaitForWriter = 200'000'000;

std::mutex& ReportMutex() {
  static std::mutex mutex;
  return mutex;
}

// The thread inside the report's lock, 0 when none.
std::atomic<pid_t> writer{0};

class Inside {
 public:
  Inside() : lock_(ReportMutex()) { writer.store(gettid()); }
  ~Inside() { writer.store(0); }

 private:
  std::lock_guard<std::mutex> lock_;
};

}  // namespace

void WriteReport(std::string_view text) {
  ParkIfEnding();
  {
    const Inside inside;
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
  }
  ParkIfEnding();
}

void WaitForReportWriter() {
  const pid_t self = gettid();
  WaitWhile(
      [self] {
        const pid_t inside = writer.load();
        return inside != 0 && inside != self;
      },
      kLongestWaitForWriter);
}

void WriteError(std::string_view text) {
  const Inside inside;
  std::fflush(stdout);
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

}  // namespace harness::detail
