// The hook of HARNESS_MAIN (harness/main.h), as harness::Main finds it.
#ifndef HARNESS_SRC_RUN_MAIN_HOOK_H_
#define HARNESS_SRC_RUN_MAIN_HOOK_H_

#include <string>

#include "case_registry.h"
#include "harness/main.h"

namespace harness::detail {

struct RegisteredHook {
  MainHook hook = nullptr;
  SourcePlace place{nullptr, 0};
};

// The executable's hook, or null when it declares none, or null after
// setting `error` (one line) when it declares more than one.
const RegisteredHook* RegisteredMainHook(std::string& error);

}  // namespace harness::detail

#endif  // HARNESS_SRC_RUN_MAIN_HOOK_H_
