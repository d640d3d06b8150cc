#include "subtest_name.h"

#include <cstdio>

#include "pattern.h"
#include "quote.h"

namespace harness::detail {

std::string SafeName(std::string_view name) {
  std::string spaced(name);
  for (char& c : spaced) {
    if (IsNameSpace(c)) c = '_';
  }
  return EscapeUnseen(spaced);
}

std::string ChildNames::Next(std::string_view requested) {
  std::string safe = SafeName(requested);
  std::string name = parent_ + "/" + safe;
  // An empty name is taken to be in use already, so it gets a suffix.
  bool taken = safe.empty();
  for (;;) {
    auto [entry, inserted] = next_suffix_.try_emplace(name, 1);
    if (inserted && !taken) return name;
    // try_emplace gave a fresh entry the value 1, but an empty name's first
    // suffix is 0.
    const int suffix = inserted ? 0 : entry->second;
    entry->second = suffix + 1;
    char text[16];
    std::snprintf(text, sizeof text, "#%02d", suffix);
    name += text;
    taken = false;
  }
}

void ChildNames::Release(std::string_view requested) {
  next_suffix_.erase(parent_ + "/" + SafeName(requested));
}

}  // namespace harness::detail
