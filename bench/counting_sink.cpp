/*
 * Keeps one sink for the whole process, created on the first request, so its running byte total
 * carries over between callers and is never reset.
 */
#include <cstdint>
#include <span>

#include "workloads.h"

namespace workloads {
namespace {

class Counter final : public bytes::ByteSink {
 public:
  bytes::WriteResult Write(std::span<const std::uint8_t> data) override {
    const auto size = static_cast<std::int64_t>(data.size());
    count_ += size;
    return {size, {}};
  }

 private:
  std::int64_t count_ = 0;
};

}  // namespace

bytes::ByteSink& CountingSink() {
  static Counter sink;
  return sink;
}

}  // namespace workloads
