#include "read_file.h"

#include <fstream>
#include <iterator>

namespace harness::detail {

bool ReadFile(const std::string& path, std::string& content) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  // The stream buffer throws, rather than setting a state, when the read
  // itself fails, as it does for a directory.
  try {
    content.assign(std::istreambuf_iterator<char>(in),
                   std::istreambuf_iterator<char>());
  } catch (const std::ios_base::failure&) {
    return false;
  }
  return !in.bad();
}

}  // namespace harness::detail
