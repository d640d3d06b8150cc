/*
 * Builds the text that opens a benchmark report, taking the system and machine names from uname
 * and the package and processor brand from the caller.
 */
#include "bench_header.h"

#include <sys/utsname.h>

#include <cctype>

namespace harness::detail {

namespace {

utsname Uname() {
  // Zeroed first, so a failed call leaves empty strings, not unset bytes.
  utsname names{};
  uname(&names);
  return names;
}

}  // namespace

std::string OsName() {
  std::string name = Uname().sysname;
  for (char& c : name) {
    // A negative char passed to tolower would be undefined behaviour.
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return name;
}

std::string ArchName() {
  const std::string machine = Uname().machine;
  if (machine == "x86_64") return "amd64";
  if (machine == "aarch64") return "arm64";
  return machine;
}

std::string BenchHeader(std::string_view package_path,
                        std::string_view cpu_brand) {
  std::string header = "os: " + OsName() + "\narch: " + ArchName() + "\n";
  if (!package_path.empty()) {
    header += "pkg: ";
    header += package_path;
    header += "\n";
  }
  if (!cpu_brand.empty()) {
    header += "cpu: ";
    header += cpu_brand;
    header += "\n";
  }
  return header;
}

}  // namespace harness::detail
