/*
 * Creates and removes a test's temporary directories in two levels: a uniquely named root, made on
 * first demand, and numbered directories inside it. The constructor only builds the name prefix;
 * Make touches the disk, and RemoveAll deletes the root with its contents. One mutex guards the
 * root and the counter, so concurrent Make calls share one root and get different numbers.
 */
#include "temp_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

namespace harness::detail {

namespace {

// Keeps the root's name well inside the 255 bytes a name may have.
constexpr std::size_t kMaxNameBytes = 64;

std::string SafeName(std::string_view name) {
  std::string safe;
  // Works on bytes, so a two-byte UTF-8 letter becomes "__"; the result is never longer than the
  // cut name.
  for (char c : name.substr(0, kMaxNameBytes)) {
    const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                      (c >= '0' && c <= '9') || c == '-' || c == '_';
    safe.push_back(keep ? c : '_');
  }
  return safe;
}

}  // namespace

std::string TempParent() {
  // A test runner's own directory for the test (Bazel's TEST_TMPDIR) comes
  // first: it is private to this run and cleaned up with it.
  for (const char* variable : {"TEST_TMPDIR", "TMPDIR"}) {
    const char* dir = std::getenv(variable);
    if (dir != nullptr && *dir != '\0') return dir;
  }
  return "/tmp";
}

TempDirs::TempDirs(std::string_view test_name, std::string parent)
    : prefix_(std::move(parent) + "/" + SafeName(test_name) + "-") {}

std::optional<std::string> TempDirs::Make(std::string& error) {
  std::lock_guard lock(mutex_);
  if (root_.empty()) {
    // mkdtemp replaces the six X characters in place, so it needs a writable buffer that ends in a
    // null byte.
    std::vector<char> path(prefix_.begin(), prefix_.end());
    for (char c : std::string_view("XXXXXX")) path.push_back(c);
    path.push_back('\0');
    // On failure root_ stays empty, so the next Make tries again.
    if (mkdtemp(path.data()) == nullptr) {
      error = "cannot create a directory " + prefix_ +
              "XXXXXX: " + std::strerror(errno);
      return std::nullopt;
    }
    root_ = path.data();
  }
  char number[16];
  // The width is a minimum: call 7 gives "/007" and call 1000 gives "/1000". A number is used up
  // even when mkdir fails.
  std::snprintf(number, sizeof number, "/%03d", ++count_);
  std::string dir = root_ + number;
  if (mkdir(dir.c_str(), 0777) != 0) {
    error = "cannot create the directory " + dir + ": " + std::strerror(errno);
    return std::nullopt;
  }
  return dir;
}

bool TempDirs::RemoveAll(std::string& error) {
  std::lock_guard lock(mutex_);
  if (root_.empty()) return true;
  std::error_code code;
  // The error_code overload reports a failure through `code` where the other one would throw.
  std::filesystem::remove_all(root_, code);
  if (code) {
    error = "cannot remove " + root_ + ": " + code.message();
    return false;
  }
  return true;
}

}  // namespace harness::detail
