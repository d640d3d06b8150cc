// The dispatch-cost routines and the bare workloads of precision_test timed by
// the reference library, so that our figures can be checked against its
// figures for the same code.
//
// The suite's source is compiled into this program, as write_routines_test
// does, so that both time the very same four routines, inlined into their
// callers the same way, from one build with the same flags. That brings the
// suite's harness::Suite along; it is recorded but never run, since this
// program's entry point is the reference's.
//
// Each reference benchmark mirrors ours: a ByteBuffer created empty, local to
// the function, and N writes of 42 into it. How the two drive that loop
// differs, and these are the places to look when the two disagree:
//
// - Calls. Both call the function once per trial N while growing N towards
//   the benchmark time and report the last call, so each call writes into a
//   buffer of its own that grows from empty, as ours does. The buffer is never
//   kept across calls. Both aim at 1s (the reference's default is 0.5s).
// - The loop. Ours is `for (i = 0; i < b.N; ++i)`, which reloads N from the
//   context every iteration, since for all the compiler knows the byte store
//   or the opaque call may have changed it; the reference's `for (auto _ :
//   state)` counts down a copy of N held in a register. Either costs a
//   compare and a branch per iteration beside the write.
// - The timed span. Ours is timed from just before the function is called to
//   its return, so it includes the buffer's construction (free: no storage
//   yet) and its destruction, which hands the written storage back: for 10^9
//   bytes, unmapping about 0.1s, or 0.1ns per write. The reference times from
//   the loop's start to its end, so the destruction falls outside.
// - Between calls ours hands freed heap memory back to the system; the
//   reference does not, but the only large block here, the buffer, is
//   mapped on its own and unmapped when freed either way.
//
// Both take wall-clock time: the reference is told UseRealTime.
#include <benchmark/benchmark.h>

#include "bytes/byte_buffer.h"
#include "workloads.h"
#include "write_routines.h"

namespace {

using bytes::ByteBuffer;
using dispatch_cost::WriteSingleWithGeneric;
using dispatch_cost::WriteSingleWithGenericNoInline;
using dispatch_cost::WriteSingleWithInterface;
using dispatch_cost::WriteSingleWithInterfaceNoInline;

void ReferenceInterface(benchmark::State& state) {
  ByteBuffer d;
  for (auto _ : state) {
    WriteSingleWithInterface(d, 42);
  }
}

void ReferenceInterfaceNoInline(benchmark::State& state) {
  ByteBuffer d;
  for (auto _ : state) {
    WriteSingleWithInterfaceNoInline(d, 42);
  }
}

void ReferenceGeneric(benchmark::State& state) {
  ByteBuffer d;
  for (auto _ : state) {
    WriteSingleWithGeneric(&d, 42);
  }
}

void ReferenceGenericNoInline(benchmark::State& state) {
  ByteBuffer d;
  for (auto _ : state) {
    WriteSingleWithGenericNoInline(&d, 42);
  }
}

void ReferenceMulAddChain(benchmark::State& state) {
  std::uint64_t x = 1;
  for (auto _ : state) {
    x = workloads::MulAdd(x);
    harness::Keep(x);
  }
}

void ReferenceVirtualSink(benchmark::State& state) {
  bytes::ByteSink& sink = workloads::CountingSink();
  for (auto _ : state) {
    workloads::WriteOneByte(sink);
  }
}

void ReferenceNewDelete(benchmark::State& state) {
  std::int64_t i = 0;
  for (auto _ : state) {
    workloads::NewDelete(i++);
  }
}

// Named as our benchmarks are, so that the figures of the two line up.
const struct {
  const char* name;
  void (*function)(benchmark::State&);
} kReferences[] = {
    {"BenchmarkInterface", ReferenceInterface},
    {"BenchmarkInterfaceNoInline", ReferenceInterfaceNoInline},
    {"BenchmarkGeneric", ReferenceGeneric},
    {"BenchmarkGenericNoInline", ReferenceGenericNoInline},
    {"BenchmarkMulAddChain", ReferenceMulAddChain},
    {"BenchmarkVirtualSink", ReferenceVirtualSink},
    {"BenchmarkNewDelete", ReferenceNewDelete},
};

// Our default benchmark time.
constexpr double kBenchmarkSeconds = 1.0;

}  // namespace

int main(int argc, char** argv) {
  for (const auto& reference : kReferences) {
    benchmark::RegisterBenchmark(reference.name, reference.function)
        ->UseRealTime()
        ->MinTime(kBenchmarkSeconds);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
