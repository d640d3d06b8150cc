// The input a fuzzing process is running, kept where its parent can read it
// after the process has ended, however it ended.
//
// The slot is shared memory that the parent makes and hands the child as a
// descriptor. Before each run of the body the child copies the input in and
// marks the run started; after it, marks the run finished. So when the child
// dies in the body (a crash, a sanitizer's report, an abort) or is killed
// because an input runs too long, the parent reads which input it was
// running, and it can tell a run that hangs from a child that is busy
// between runs. The pages are the kernel's until written, so the slot's
// large capacity costs only what inputs use.
#ifndef HARNESS_SRC_FUZZ_INPUT_SLOT_H_
#define HARNESS_SRC_FUZZ_INPUT_SLOT_H_

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace harness::detail {

class InputSlot {
 public:
  // The largest input the slot keeps whole.
  static constexpr std::size_t kCapacity = std::size_t{64} << 20;

  // A new slot for a child to be given `Descriptor()`; nullopt, with
  // `error` set, when the system refuses the memory.
  static std::optional<InputSlot> Create(std::string& error);
  // The slot behind the descriptor a parent handed this process.
  static std::optional<InputSlot> Open(int descriptor, std::string& error);

  InputSlot(InputSlot&& other) noexcept;
  InputSlot& operator=(InputSlot&&) = delete;
  InputSlot(const InputSlot&) = delete;
  ~InputSlot();

  int Descriptor() const { return descriptor_; }

  // In the child: `input` is about to run; it is the run after the
  // previous one.
  void Begin(std::string_view input);
  // In the child: the run Begin started has returned.
  void Finish();

  // Runs begun so far.
  std::uint64_t Runs() const;
  // Since when, in steady-clock nanoseconds, the current run has been
  // running, or nullopt between runs.
  std::optional<std::int64_t> RunningSince() const;
  // The input of the last run begun, or nullopt when it was larger than
  // the capacity (or none was).
  std::optional<std::string> LastInput() const;

 private:
  struct Header {
    std::atomic<std::uint64_t> runs;
    std::atomic<std::int64_t> started_ns;  // 0 between runs
    std::atomic<std::uint64_t> size;
  };

  InputSlot(int descriptor, void* memory);
  static_assert(sizeof(Header) <= 4096);
  Header& header() const { return *static_cast<Header*>(memory_); }
  unsigned char* data() const {
    return static_cast<unsigned char*>(memory_) + sizeof(Header);
  }

  int descriptor_;
  void* memory_;
};

}  // namespace harness::detail

#endif  // HARNESS_SRC_FUZZ_INPUT_SLOT_H_
