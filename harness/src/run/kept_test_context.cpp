#include "kept_test_context.h"

#include <deque>
#include <map>
#include <mutex>
#include <utility>

namespace harness::detail {

namespace {

struct Pool {
  std::mutex mutex;
  // By name and processor count; a deque never moves what it holds.
  std::map<std::pair<std::string, std::int64_t>, std::deque<KeptTestContext>>
      kept;
};

Pool& ThePool() {
  // Never destroyed, on purpose: threads may call the contexts until the
  // process ends.
  static Pool* const pool = new Pool;
  return *pool;
}

}  // namespace

KeptTestContext& AcquireTestContext(std::string_view name, std::int64_t procs) {
  Pool& pool = ThePool();
  std::lock_guard lock(pool.mutex);
  std::deque<KeptTestContext>& kept = pool.kept[{std::string(name), procs}];
  for (KeptTestContext& context : kept) {
    if (!context.in_use) {
      context.in_use = true;
      return context;
    }
  }
  KeptTestContext& made = kept.emplace_back(name);
  made.in_use = true;
  return made;
}

void ReleaseTestContext(KeptTestContext& kept) {
  std::lock_guard lock(ThePool().mutex);
  kept.in_use = false;
}

}  // namespace harness::detail
