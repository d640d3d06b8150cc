#include "running_routines.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

#include "abrupt_end.h"
#include "large_table.h"

namespace harness::detail {

namespace {

constexpr std::size_t kMaxName = 1024;
constexpr std::size_t kMaxKind = 16;

// A slot is claimed by its owner (`claimed`), filled, then published by a
// non-zero `order`; a reader copies it and checks that `order` did not
// change meanwhile, which would mean that the slot was given up and taken
// again while it read. The fences make that check sound where the processor
// may reorder loads: the owner's release fence after the claim and the
// reader's acquire fence before the check ensure that a reader that saw any
// byte of a new owner also sees the order change that preceded it.
//
// Every member starts at zero, as a constant, so that the table is zeroed
// memory that costs nothing until a slot is used: initialised at run time,
// it would touch a page of each of its slots at every start.
struct Slot {
  std::atomic<bool> claimed{false};
  std::atomic<std::uint64_t> order{0};
  char name[kMaxName]{};
  std::size_t name_length = 0;
  char display[kMaxName]{};
  std::size_t display_length = 0;
  char kind[kMaxKind]{};
  std::size_t kind_length = 0;
  std::int64_t procs = 0;
  std::uint64_t serial = 0;
  int depth = 0;
  std::int64_t start_ns = 0;
  pid_t thread = 0;
  const PreparedText* kept_log = nullptr;
  const char* file = nullptr;
  int line = 0;
  // Set once the routine has ended, after `elapsed_ns`.
  std::atomic<const char*> ended_as{nullptr};
  std::int64_t elapsed_ns = 0;
};

HARNESS_LARGE_TABLE constinit Slot slots[kMaxRoutinesInFlight];
std::atomic<std::uint64_t> next_order{1};
std::atomic<std::size_t> ended_slots{0};

// What a reader copied out of a slot: names stay in `names`, which lives
// as long as the process, since the slot itself may be reused.
struct Copy {
  char name[kMaxName];
  char display[kMaxName];
  char kind[kMaxKind];
};
HARNESS_LARGE_TABLE Copy copies[kMaxRoutinesInFlight];

// The calling thread's id, asked of the kernel once per thread: a child
// that fork made has the id of its own.
thread_local pid_t own_tid = 0;

pid_t OwnTid() {
  static const bool reset_in_child = [] {
    pthread_atfork(nullptr, nullptr, [] { own_tid = 0; });
    return true;
  }();
  (void)reset_in_child;
  if (own_tid == 0) own_tid = gettid();
  return own_tid;
}

std::size_t CopyInto(char* to, std::size_t room, std::string_view from) {
  const std::size_t n = from.size() < room ? from.size() : room;
  std::memcpy(to, from.data(), n);
  return n;
}

}  // namespace

RunningRoutine::RunningRoutine(std::string_view name, std::string_view display,
                               std::string_view kind, std::int64_t procs,
                               int depth, const PreparedText* kept_log,
                               const char* file, int line, bool elsewhere,
                               std::uint64_t serial)
    : slot_(-1) {
  for (std::size_t i = 0; i < kMaxRoutinesInFlight; ++i) {
    bool free = false;
    if (!slots[i].claimed.compare_exchange_strong(free, true)) continue;
    std::atomic_thread_fence(std::memory_order_release);
    Slot& slot = slots[i];
    slot.name_length = CopyInto(slot.name, kMaxName, name);
    slot.display_length = CopyInto(slot.display, kMaxName, display);
    slot.kind_length = CopyInto(slot.kind, kMaxKind, kind);
    slot.procs = procs;
    slot.serial = serial;
    slot.depth = depth;
    slot.start_ns = MonotonicNanoseconds();
    slot.thread = elsewhere ? 0 : OwnTid();
    slot.kept_log = kept_log;
    slot.file = file;
    slot.line = line;
    slot.ended_as.store(nullptr);
    slot.order.store(next_order.fetch_add(1), std::memory_order_release);
    slot_ = static_cast<int>(i);
    return;
  }
}

RunningRoutine::~RunningRoutine() { Release(); }

void RunningRoutine::Release() {
  if (slot_ < 0) return;
  if (ended_) ended_slots.fetch_sub(1);
  Slot& slot = slots[slot_];
  slot_ = -1;
  slot.order.store(0);
  // The end may have read the slot a moment ago and be writing the kept log
  // now, which the owner clears and frees once the routine is over; so a
  // routine that ends after the end has begun goes no further. The end sets
  // Ending() before it reads `order`, and both sides are sequentially
  // consistent: either the end sees the slot given up, or this sees the end.
  ParkIfEnding();
  slot.claimed.store(false, std::memory_order_release);
}

bool RunningRoutine::Ended(const char* outcome, std::int64_t elapsed_ns) {
  if (slot_ < 0 || ended_) return false;
  if (ended_slots.fetch_add(1) >= kMaxEndedRoutines) {
    ended_slots.fetch_sub(1);
    Release();
    return false;
  }
  ended_ = true;
  Slot& slot = slots[slot_];
  slot.elapsed_ns = elapsed_ns;
  // Sequentially consistent: a reader that sees the outcome sees the time.
  slot.ended_as.store(outcome);
  return true;
}

std::size_t RunningRoutines(RoutineInFlight* routines, std::size_t capacity) {
  if (capacity > kMaxRoutinesInFlight) capacity = kMaxRoutinesInFlight;
  std::uint64_t orders[kMaxRoutinesInFlight];
  std::size_t count = 0;
  const pid_t self = gettid();
  for (Slot& slot : slots) {
    if (count == capacity) break;
    // Sequentially consistent, against the owner's giving it up.
    const std::uint64_t order = slot.order.load();
    if (order == 0) continue;
    Copy& copy = copies[count];
    RoutineInFlight routine;
    routine.name = {copy.name, CopyInto(copy.name, kMaxName,
                                        {slot.name, slot.name_length})};
    routine.display = {
        copy.display,
        CopyInto(copy.display, kMaxName, {slot.display, slot.display_length})};
    routine.kind = {copy.kind, CopyInto(copy.kind, kMaxKind,
                                        {slot.kind, slot.kind_length})};
    routine.procs = slot.procs;
    routine.serial = slot.serial;
    routine.depth = slot.depth;
    routine.start_ns = slot.start_ns;
    routine.kept_log = slot.kept_log;
    routine.file = slot.file;
    routine.line = slot.line;
    if (const char* ended_as = slot.ended_as.load()) {
      routine.ended_as = ended_as;
      routine.elapsed_ns = slot.elapsed_ns;
    }
    routine.on_this_thread = routine.ended_as.empty() && slot.thread == self;
    std::atomic_thread_fence(std::memory_order_acquire);
    if (slot.order.load(std::memory_order_relaxed) != order) continue;
    // In the order they began: insertion into what is sorted so far.
    std::size_t at = count;
    while (at > 0 && orders[at - 1] > order) {
      orders[at] = orders[at - 1];
      routines[at] = routines[at - 1];
      --at;
    }
    orders[at] = order;
    routines[at] = routine;
    ++count;
  }
  // Each routine's parent, by index, or -1 when it has none in flight.
  int parents[kMaxRoutinesInFlight];
  for (std::size_t j = 0; j < count; ++j) {
    parents[j] = -1;
    for (std::size_t i = 0; i < count; ++i) {
      if (ParentOf(routines[i], routines[j])) {
        parents[j] = static_cast<int>(i);
        if (routines[j].ended_as.empty()) routines[i].has_child = true;
      }
    }
  }
  // As a tree: each routine right after its parent and its elder siblings'
  // trees, siblings and the roots in the order they began.
  HARNESS_LARGE_TABLE static RoutineInFlight sorted[kMaxRoutinesInFlight];
  std::size_t placed = 0;
  int path[kMaxRoutinesInFlight];
  std::size_t height = 0;
  bool done[kMaxRoutinesInFlight] = {};
  for (std::size_t root = 0; root < count; ++root) {
    if (done[root] || parents[root] >= 0) continue;
    path[height++] = static_cast<int>(root);
    done[root] = true;
    sorted[placed++] = routines[root];
    while (height > 0) {
      const int top = path[height - 1];
      std::size_t next = 0;
      while (next < count && (done[next] || parents[next] != top)) ++next;
      if (next == count) {
        --height;
        continue;
      }
      done[next] = true;
      sorted[placed++] = routines[next];
      path[height++] = static_cast<int>(next);
    }
  }
  for (std::size_t i = 0; i < count; ++i) {
    if (!done[i]) sorted[placed++] = routines[i];
  }
  for (std::size_t i = 0; i < placed; ++i) routines[i] = sorted[i];
  return count;
}

bool ParentOf(const RoutineInFlight& outer, const RoutineInFlight& inner) {
  return inner.depth == outer.depth + 1 && inner.kind == outer.kind &&
         inner.name.size() > outer.name.size() &&
         inner.name.substr(0, outer.name.size()) == outer.name &&
         inner.name[outer.name.size()] == '/' && inner.procs == outer.procs;
}

bool GetsEndEntry(const RoutineInFlight& routine, const RoutineInFlight* all,
                  std::size_t count) {
  const RoutineInFlight* innermost_here = nullptr;
  for (std::size_t i = 0; i < count; ++i) {
    if (all[i].on_this_thread &&
        (innermost_here == nullptr || all[i].depth > innermost_here->depth)) {
      innermost_here = &all[i];
    }
  }
  if (innermost_here != nullptr) return innermost_here == &routine;
  return routine.ended_as.empty() && !routine.has_child;
}

}  // namespace harness::detail
