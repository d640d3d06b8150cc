// What does it cost to hand a writer one byte?
//
// Four routines do the same work, one Write of a one-byte sequence, and
// differ only in how the call reaches the writer: through the ByteSink
// interface (a virtual call the compiler cannot see through) or through a
// template parameter naming the concrete writer type (a direct call it can
// inline), each in a form that may be inlined into the caller and in one that
// never is. The benchmarks time each path writing N bytes to a fresh buffer.
#include <array>
#include <cstdint>

#include "bytes/byte_buffer.h"
#include "bytes/byte_sink.h"
#include "harness/harness.h"

namespace {

using bytes::ByteBuffer;
using bytes::ByteSink;
using bytes::ByteWriter;

void WriteSingleWithInterface(ByteSink& w, std::uint8_t data) {
  const std::array<std::uint8_t, 1> bytes{data};
  (void)w.Write(bytes);
}

[[gnu::noinline]] void WriteSingleWithInterfaceNoInline(ByteSink& w,
                                                        std::uint8_t data) {
  const std::array<std::uint8_t, 1> bytes{data};
  (void)w.Write(bytes);
}

template <ByteWriter T>
void WriteSingleWithGeneric(T w, std::uint8_t data) {
  const std::array<std::uint8_t, 1> bytes{data};
  (void)w->Write(bytes);
}

template <ByteWriter T>
[[gnu::noinline]] void WriteSingleWithGenericNoInline(T w, std::uint8_t data) {
  const std::array<std::uint8_t, 1> bytes{data};
  (void)w->Write(bytes);
}

void Test1(harness::TestContext& t) { t.Log("Ok!"); }

void BenchmarkInterface(harness::BenchContext& b) {
  ByteBuffer d;
  for (std::int64_t i = 0; i < b.N; ++i) {
    WriteSingleWithInterface(d, 42);
  }
}

void BenchmarkInterfaceNoInline(harness::BenchContext& b) {
  ByteBuffer d;
  for (std::int64_t i = 0; i < b.N; ++i) {
    WriteSingleWithInterfaceNoInline(d, 42);
  }
}

void BenchmarkGeneric(harness::BenchContext& b) {
  ByteBuffer d;
  for (std::int64_t i = 0; i < b.N; ++i) {
    WriteSingleWithGeneric(&d, 42);
  }
}

void BenchmarkGenericNoInline(harness::BenchContext& b) {
  ByteBuffer d;
  for (std::int64_t i = 0; i < b.N; ++i) {
    WriteSingleWithGenericNoInline(&d, 42);
  }
}

const harness::Suite kSuite{
    "orvane/examples/dispatch-cost",
    {HARNESS_TEST(Test1)},
    {
        HARNESS_BENCHMARK(BenchmarkInterface),
        HARNESS_BENCHMARK(BenchmarkInterfaceNoInline),
        HARNESS_BENCHMARK(BenchmarkGeneric),
        HARNESS_BENCHMARK(BenchmarkGenericNoInline),
    }};

}  // namespace
