// What does it cost to hand a writer one byte? The benchmarks time each of
// the four routines of write_routines.h writing N bytes to a fresh buffer.
#include <cstdint>

#include "bytes/byte_buffer.h"
#include "harness/harness.h"
#include "write_routines.h"

namespace {

using bytes::ByteBuffer;
using dispatch_cost::WriteSingleWithGeneric;
using dispatch_cost::WriteSingleWithGenericNoInline;
using dispatch_cost::WriteSingleWithInterface;
using dispatch_cost::WriteSingleWithInterfaceNoInline;

void BenchmarkInterface(harness::BenchContext& b) {
  // Starts empty on each call, so growth is part of the measured work: 1000 writes reallocate five
  // times, to capacities 64, 128, 256, 512 and 1024.
  ByteBuffer d;
  for (std::int64_t i = 0; i < b.N; ++i) {
    // If this is inlined, the compiler can see that d is a ByteBuffer and may resolve the virtual
    // call.
    WriteSingleWithInterface(d, 42);
  }
}

void BenchmarkInterfaceNoInline(harness::BenchContext& b) {
  ByteBuffer d;
  for (std::int64_t i = 0; i < b.N; ++i) {
    // Adds a real call to the routine on top of its Write.
    WriteSingleWithInterfaceNoInline(d, 42);
  }
}

void BenchmarkGeneric(harness::BenchContext& b) {
  ByteBuffer d;
  for (std::int64_t i = 0; i < b.N; ++i) {
    // Passing &d makes T a ByteBuffer*, and as that class is final, Write needs no virtual
    // dispatch.
    WriteSingleWithGeneric(&d, 42);
  }
}

void BenchmarkGenericNoInline(harness::BenchContext& b) {
  ByteBuffer d;
  for (std::int64_t i = 0; i < b.N; ++i) {
    WriteSingleWithGenericNoInline(&d, 42);
  }
}

// Checks nothing; it passes once it has logged its line.
void Test1(harness::TestContext& t) { t.Log("Ok!"); }

const harness::Suite kSuite{"orvane/examples/dispatch-cost",
                            {HARNESS_TEST(Test1)},
                            {
                                HARNESS_BENCHMARK(BenchmarkInterface),
                                HARNESS_BENCHMARK(BenchmarkInterfaceNoInline),
                                HARNESS_BENCHMARK(BenchmarkGeneric),
                                HARNESS_BENCHMARK(BenchmarkGenericNoInline),
                            }};

}  // namespace
