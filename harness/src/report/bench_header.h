// The header of a benchmark report: where the figures were measured.
//
//   os: linux
//   arch: amd64
//   pkg: orvane/examples/dispatch-cost
//   cpu: Intel(R) Xeon(R) CPU @ 2.20GHz
#ifndef HARNESS_SRC_BENCH_HEADER_H_
#define HARNESS_SRC_BENCH_HEADER_H_

#include <string>
#include <string_view>

namespace harness::detail {

// The operating system's name as the kernel reports it, in lower case.
std::string OsName();

// The processor architecture's conventional short name: amd64 for x86_64,
// arm64 for aarch64, otherwise the kernel's name.
std::string ArchName();

// The header lines; "pkg: " only when `package_path` is not empty and
// "cpu: " only when `cpu_brand` is not empty.
std::string BenchHeader(std::string_view package_path,
                        std::string_view cpu_brand);

}  // namespace harness::detail

#endif  // HARNESS_SRC_BENCH_HEADER_H_
