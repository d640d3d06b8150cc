#include "kept_test_context.h"

#include <forward_list>
#include <functional>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace harness::detail {

namespace {

struct Key {
  std::string name;
  std::int64_t procs;
};

// What Acquire looks up, without making a string of the name.
struct KeyView {
  std::string_view name;
  std::int64_t procs;
};

struct KeyHash {
  using is_transparent = void;
  std::size_t operator()(const KeyView& key) const {
    return std::hash<std::string_view>()(key.name) ^
           static_cast<std::size_t>(key.procs);
  }
  std::size_t operator()(const Key& key) const {
    return (*this)(KeyView{key.name, key.procs});
  }
};

struct KeyEqual {
  using is_transparent = void;
  template <typename A, typename B>
  bool operator()(const A& a, const B& b) const {
    return a.procs == b.procs && std::string_view(a.name) == b.name;
  }
};

struct Pool {
  std::mutex mutex;
  // By name and processor count; the nodes of both containers never move,
  // and the list of a name is as long as the most of its runs at once.
  std::unordered_map<Key, std::forward_list<KeptTestContext>, KeyHash, KeyEqual>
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
  auto found = pool.kept.find(KeyView{name, procs});
  if (found == pool.kept.end()) {
    found = pool.kept.try_emplace(Key{std::string(name), procs}).first;
  }
  std::forward_list<KeptTestContext>& kept = found->second;
  for (KeptTestContext& context : kept) {
    if (!context.in_use) {
      context.in_use = true;
      return context;
    }
  }
  KeptTestContext& made = kept.emplace_front(name);
  made.in_use = true;
  return made;
}

void ReleaseTestContext(KeptTestContext& kept) {
  std::lock_guard lock(ThePool().mutex);
  kept.in_use = false;
}

}  // namespace harness::detail
