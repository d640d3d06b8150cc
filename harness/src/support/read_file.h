// Reading a whole file into memory, for the harness's own small files
// (requests, kept inputs, corpus files).
#ifndef HARNESS_SRC_SUPPORT_READ_FILE_H_
#define HARNESS_SRC_SUPPORT_READ_FILE_H_

#include <string>

namespace harness::detail {

// Reads the file at `path`, bytes as they are, into `content`; returns
// false, with `content` unspecified, when it cannot be opened or read.
bool ReadFile(const std::string& path, std::string& content);

}  // namespace harness::detail

#endif  // HARNESS_SRC_SUPPORT_READ_FILE_H_
