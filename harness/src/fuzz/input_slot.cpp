/*
 * Keeps one input, its size, its start time and a count of runs in a memfd mapping that two
 * processes share. Create makes the memory and Open maps the same pages from a descriptor; the
 * resulting slot owns both the mapping and the descriptor. Begin and Finish record a run through
 * atomics in the header, so there is no lock that a dying process could leave held.
 */
#include "input_slot.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <utility>

namespace harness::detail {

namespace {

constexpr std::size_t kMappedBytes =
    InputSlot::kCapacity + 4096;  // the header fits in the extra page

// On Linux the steady clock is common to all processes, so the parent can compare the child's
// start time with its own clock.
std::int64_t Now() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void* Map(int descriptor, std::string& error) {
  void* memory = mmap(nullptr, kMappedBytes, PROT_READ | PROT_WRITE, MAP_SHARED,
                      descriptor, 0);
  if (memory == MAP_FAILED) {
    error = std::string("cannot map the fuzzed input's memory: ") +
            std::strerror(errno);
    return nullptr;
  }
  return memory;
}

}  // namespace

std::optional<InputSlot> InputSlot::Create(std::string& error) {
  const int descriptor = memfd_create("harness-fuzz-input", MFD_CLOEXEC);
  if (descriptor < 0 ||
      ftruncate(descriptor, static_cast<off_t>(kMappedBytes)) != 0) {
    // The message is built before close, which could overwrite errno.
    error = std::string("cannot make memory for the fuzzed input: ") +
            std::strerror(errno);
    if (descriptor >= 0) close(descriptor);
    return std::nullopt;
  }
  // ftruncate extends the new file with zeros, so a fresh slot reads as no runs begun and none in
  // progress.
  void* memory = Map(descriptor, error);
  if (memory == nullptr) {
    close(descriptor);
    return std::nullopt;
  }
  return InputSlot(descriptor, memory);
}

std::optional<InputSlot> InputSlot::Open(int descriptor, std::string& error) {
  void* memory = Map(descriptor, error);
  if (memory == nullptr) return std::nullopt;
  return InputSlot(descriptor, memory);
}

InputSlot::InputSlot(int descriptor, void* memory)
    : descriptor_(descriptor), memory_(memory) {}

InputSlot::InputSlot(InputSlot&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)),
      memory_(std::exchange(other.memory_, nullptr)) {}

InputSlot::~InputSlot() {
  if (memory_ != nullptr) munmap(memory_, kMappedBytes);
  if (descriptor_ >= 0) close(descriptor_);
}

void InputSlot::Begin(std::string_view input) {
  Header& head = header();
  if (input.size() <= kCapacity) {
    std::memcpy(data(), input.data(), input.size());
  }
  // Stored even when the input was too large to copy: a size above kCapacity makes LastInput
  // return nullopt instead of an earlier input's bytes.
  head.size.store(input.size(), std::memory_order_relaxed);
  head.started_ns.store(Now(), std::memory_order_relaxed);
  // Counted last and with release order, so whoever acquires the new count also sees the writes
  // above.
  head.runs.fetch_add(1, std::memory_order_release);
}

void InputSlot::Finish() {
  header().started_ns.store(0, std::memory_order_release);
}

std::uint64_t InputSlot::Runs() const {
  return header().runs.load(std::memory_order_acquire);
}

std::optional<std::int64_t> InputSlot::RunningSince() const {
  const std::int64_t started =
      header().started_ns.load(std::memory_order_acquire);
  if (started == 0) return std::nullopt;
  return started;
}

std::optional<std::string> InputSlot::LastInput() const {
  const Header& head = header();
  const std::uint64_t size = head.size.load(std::memory_order_acquire);
  if (head.runs.load(std::memory_order_acquire) == 0 || size > kCapacity) {
    return std::nullopt;
  }
  return std::string(reinterpret_cast<const char*>(data()),
                     static_cast<std::size_t>(size));
}

}  // namespace harness::detail
