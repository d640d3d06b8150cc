// The four write routines of dispatch-cost.test.
#include "write_routines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bytes/byte_buffer.h"

namespace {

using bytes::ByteBuffer;
using bytes::ByteSink;
using bytes::ByteWriter;
using dispatch_cost::WriteSingleWithGeneric;
using dispatch_cost::WriteSingleWithGenericNoInline;
using dispatch_cost::WriteSingleWithInterface;
using dispatch_cost::WriteSingleWithInterfaceNoInline;

// A writer that records what it was offered and then fails.
class RefusingSink final : public ByteSink {
 public:
  bytes::WriteResult Write(std::span<const std::uint8_t> data) override {
    for (std::uint8_t byte : data) offered.push_back(byte);
    ++calls;
    // Reports a complete refusal in the form ByteSink asks for: a count below the size offered,
    // with a reason in the error.
    return {0, "refused"};
  }
  std::vector<std::uint8_t> offered;
  int calls = 0;
};

// A ByteWriter that is not a raw pointer. The routines take it by value, but each copy points at
// the same sink, so the calls are still recorded in one place.
struct RefusingHandle {
  RefusingSink* sink;
  RefusingSink* operator->() const { return sink; }
};

using Routine = void (*)(ByteBuffer&, std::uint8_t);

// Gives the four routines one signature so that each test can loop over them. The lambdas capture
// nothing and so convert to plain function pointers; the generic ones pass the buffer's address,
// as their handle must support ->.
const struct {
  const char* name;
  Routine write;
} kRoutines[] = {
    {"WriteSingleWithInterface",
     [](ByteBuffer& d, std::uint8_t v) { WriteSingleWithInterface(d, v); }},
    {"WriteSingleWithInterfaceNoInline",
     [](ByteBuffer& d, std::uint8_t v) {
       WriteSingleWithInterfaceNoInline(d, v);
     }},
    {"WriteSingleWithGeneric",
     [](ByteBuffer& d, std::uint8_t v) { WriteSingleWithGeneric(&d, v); }},
    {"WriteSingleWithGenericNoInline",
     [](ByteBuffer& d, std::uint8_t v) {
       WriteSingleWithGenericNoInline(&d, v);
     }},
};

TEST(WriteRoutinesTest, EveryByteValueArrivesUnchangedAndInOrder) {
  for (const auto& routine : kRoutines) {
    ByteBuffer d;
    std::vector<std::uint8_t> expected;
    // The counter is an int because a std::uint8_t would wrap from 255 to 0 and never reach 256.
    for (int value = 0; value < 256; ++value) {
      routine.write(d, static_cast<std::uint8_t>(value));
      expected.push_back(static_cast<std::uint8_t>(value));
    }
    EXPECT_EQ(std::vector<std::uint8_t>(d.Bytes().begin(), d.Bytes().end()),
              expected)
        << routine.name;
  }
}

TEST(WriteRoutinesTest, KCallsLeaveKBytes) {
  for (const auto& routine : kRoutines) {
    // 63, 64 and 65 straddle the buffer's first capacity of 64 bytes: the 65th write is the first
    // that has to move on to 128.
    for (int k : {1, 2, 63, 64, 65, 1000}) {
      ByteBuffer d;
      for (int i = 0; i < k; ++i) routine.write(d, 42);
      EXPECT_EQ(d.Size(), static_cast<std::size_t>(k)) << routine.name;
      for (std::uint8_t b : d.Bytes()) ASSERT_EQ(b, 42) << routine.name;
    }
  }
}

TEST(WriteRoutinesTest, AFailingWriterIsCalledOnceAndIgnored) {
  RefusingSink sink;
  WriteSingleWithInterface(sink, 1);
  WriteSingleWithInterfaceNoInline(sink, 2);
  WriteSingleWithGeneric(RefusingHandle{&sink}, 3);
  WriteSingleWithGenericNoInline(RefusingHandle{&sink}, 4);
  // One sink serves all four routines, each with its own byte, so a retry after the refusal would
  // raise the count above 4 and repeat a value in the list.
  EXPECT_EQ(sink.calls, 4);
  EXPECT_EQ(sink.offered, (std::vector<std::uint8_t>{1, 2, 3, 4}));
}

// Decided at compile time: a violation stops the build. ByteBuffer itself is rejected for having
// no operator->, and int* because an int has no Write.
TEST(WriteRoutinesTest, GenericRoutinesTakeOnlyByteWriters) {
  static_assert(ByteWriter<ByteBuffer*>);
  static_assert(ByteWriter<RefusingHandle>);
  static_assert(!ByteWriter<ByteBuffer>);
  static_assert(!ByteWriter<int*>);
}

}  // namespace
