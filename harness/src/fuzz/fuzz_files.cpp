#include "fuzz_files.h"

#include <cstdint>

namespace harness::detail {

namespace {

bool Plain(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
         (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_';
}

// `level` as one directory name that cannot climb or hide.
std::string DirectoryName(std::string_view level) {
  std::string out;
  bool dots_only = true;
  for (char c : level) {
    out += Plain(c) ? c : '_';
    if (c != '.') dots_only = false;
  }
  if (dots_only) out.assign(level.size() == 0 ? 1 : level.size(), '_');
  return out;
}

}  // namespace

std::string ContentName(std::string_view text) {
  // 64-bit FNV-1a: short, stable, and collisions only merge two inputs.
  std::uint64_t hash = 14695981039346656037ull;
  for (char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string name(16, '0');
  for (int i = 15; i >= 0; --i) {
    name[static_cast<std::size_t>(i)] = kDigits[hash & 0xF];
    hash >>= 4;
  }
  return name;
}

std::string FuzzCacheDirectory(std::string_view cache_flag,
                               std::string_view package, std::string_view name,
                               std::string_view xdg_cache_home,
                               std::string_view home) {
  const std::string target = DirectoryName(name);
  if (!cache_flag.empty()) return std::string(cache_flag) + "/" + target;
  std::string base;
  if (xdg_cache_home.starts_with('/')) {
    base = xdg_cache_home;
  } else if (!home.empty()) {
    base = std::string(home) + "/.cache";
  } else {
    return {};
  }
  std::string path = base + "/orvane/fuzz";
  while (!package.empty()) {
    const std::size_t slash = package.find('/');
    const std::string_view level = package.substr(0, slash);
    if (!level.empty()) path += "/" + DirectoryName(level);
    if (slash == std::string_view::npos) break;
    package.remove_prefix(slash + 1);
  }
  return path + "/" + target;
}

}  // namespace harness::detail
