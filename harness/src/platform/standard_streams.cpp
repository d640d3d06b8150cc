#include "standard_streams.h"

#include <cstdio>
#include <mutex>

namespace harness::detail {

namespace {

std::mutex& ReportMutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace

void WriteReport(std::string_view text) {
  std::lock_guard lock(ReportMutex());
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

void WriteError(std::string_view text) {
  std::lock_guard lock(ReportMutex());
  std::fflush(stdout);
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

}  // namespace harness::detail
