/*
 * Resolves paths, touches files and ties a marker file's life to an object's scope.
 */
#include "runner_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace harness::detail {

std::string FromCurrentDirectory(const std::string& path) {
  if (path.empty() || path.front() == '/') return path;
  char* const directory = getcwd(nullptr, 0);
  if (directory == nullptr) return path;
  std::string absolute = directory;
  std::free(directory);
  // In the root directory getcwd gives "/", so "a" becomes "/a", not "//a".
  if (!absolute.ends_with('/')) absolute += '/';
  return absolute + path;
}

bool TouchFile(const std::string& path, std::string& error) {
  // Without O_TRUNC an existing file keeps its contents; futimens then sets its times to now.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0 || futimens(fd, nullptr) != 0) {
    error = "cannot create " + path + ": " + std::strerror(errno);
    if (fd >= 0) close(fd);
    return false;
  }
  close(fd);
  return true;
}

PrematureExitMarker::PrematureExitMarker(std::string path, std::string& error) {
  // `path_` stays empty on failure, so the destructor unlinks nothing.
  if (!path.empty() && TouchFile(path, error)) path_ = std::move(path);
}

PrematureExitMarker::~PrematureExitMarker() {
  if (!path_.empty()) unlink(path_.c_str());
}

}  // namespace harness::detail
