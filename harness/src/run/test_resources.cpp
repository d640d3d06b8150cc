#include "test_resources.h"

#include <utility>

#include "routine_call.h"

namespace harness::detail {

TestResources::TestResources(std::string_view test_name)
    : test_name_(test_name) {}

void TestResources::AddCleanup(std::function<void()> cleanup) {
  std::lock_guard lock(mutex_);
  cleanups_.push_back(std::move(cleanup));
}

std::optional<std::string> TestResources::MakeTempDir(const char* file,
                                                      int line,
                                                      std::string& error) {
  std::lock_guard lock(mutex_);
  // Later calls reuse the same root, and their file and line are not recorded.
  if (!temp_dirs_) {
    temp_dirs_.emplace(test_name_, TempParent());
    temp_file_ = file;
    temp_line_ = line;
  }
  return temp_dirs_->Make(error);
}

void TestResources::Release(RunState& state) {
  for (;;) {
    std::function<void()> cleanup;
    {
      std::lock_guard lock(mutex_);
      if (cleanups_.empty()) break;
      cleanup = std::move(cleanups_.back());
      cleanups_.pop_back();
    }
    // A clean-up may register more; they run next, as the newest.
    InvokeRoutine(state, "test", cleanup);
  }
  std::lock_guard lock(mutex_);
  std::string error;
  if (temp_dirs_ && !temp_dirs_->RemoveAll(error)) {
    state.MarkFailed();
    state.AddLog("TempDir: " + error + "\n", temp_file_, temp_line_);
  }
  // A test that runs again (a body with sections) makes a new root.
  temp_dirs_.reset();
}

}  // namespace harness::detail
