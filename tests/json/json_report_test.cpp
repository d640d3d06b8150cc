// A suite for the JSON report's process tests: tests that log and print the
// bytes a JSON writer must escape or replace, print more than a pipe holds,
// print from other threads and from a child process, and benchmarks that
// allocate and print, so that the stream can be checked event by event.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "harness/harness.h"

namespace {

using namespace std::string_view_literals;

void TestPasses(harness::TestContext& t) { t.Log("all good"); }

void TestFails(harness::TestContext& t) {
  t.Error("expected \"1\",\ngot \"2\"");
}

void TestSkips(harness::TestContext& t) { t.Skip("needs a \"GPU\""); }

// Quotes, backslashes, every kind of control byte, broken and well-formed
// UTF-8, and several lines, in log entries.
void TestLogsEscapes(harness::TestContext& t) {
  t.Log("quote \" backslash \\ slash / tab \t end");
  t.Log("controls:", "\a\b\f\r\v\x01\x1b[1m\x1f\x7f"sv);
  t.Log("nul:", "a\0b"sv);
  t.Log("broken:",
        "\xff \xc3 \xe2\x82 \xc0\xaf \xed\xa0\x80 \xf4\x90\x80\x80"sv);
  t.Log("kept: caf\xc3\xa9 \xe2\x82\xac \xf0\x9d\x84\x9e");
  t.Log("first line\nsecond \"line\"\r\n\tthird line\n");
}

// The same kinds of bytes printed straight to standard output, around log
// entries and without a final line feed.
void TestPrintsEscapes(harness::TestContext& t) {
  std::printf("printf \"quoted\" \\ \t\x1b[0m\n");
  std::printf("no line feed yet, ");
  t.Log("logged mid-line");
  std::printf("line ends now\n");
  std::cout << "iostream caf\xc3\xa9 \xff" << std::endl;
  const char raw[] = "write: nul \0 cut \xe2\x82\n";
  (void)!write(STDOUT_FILENO, raw, sizeof raw - 1);
  std::printf("last words, no line feed");
}

// More than a pipe holds, as lines and as one long line, so that a writer
// that the report fails to drain would hang here.
void TestPrintsALot(harness::TestContext& t) {
  const std::string line(99, 'x');
  for (int i = 0; i < 4000; ++i) std::printf("%s\n", line.c_str());
  const std::string long_line(200'000, 'y');
  std::fwrite(long_line.data(), 1, long_line.size(), stdout);
  std::printf("\n");
  t.Log("printed", 4000 * 100 + long_line.size() + 1, "bytes");
}

void TestPrintsFromThreads(harness::TestContext& t) {
  std::thread([&t] {
    std::printf("printed by another thread\n");
    t.Log("logged by another thread");
  }).join();
  std::printf("printed by the test\n");
}

void TestChildProcessPrints(harness::TestContext& t) {
  std::fflush(stdout);
  if (std::system("echo printed by a child process") != 0) {
    t.Error("the child process failed");
  }
}

void BenchmarkAllocates(harness::BenchContext& b) {
  b.ReportAllocs();
  for (std::int64_t i = 0; i < b.N; ++i) {
    auto value = std::make_unique<std::int64_t[]>(2);
    harness::Keep(value);
  }
}

void BenchmarkPrints(harness::BenchContext& b) {
  std::printf("called with N = %lld\n", static_cast<long long>(b.N));
  b.Log("logged with N =", b.N);
}

void BenchmarkSkips(harness::BenchContext& b) { b.Skip("nothing \"here\""); }

const harness::Suite kSuite{"orvane/tests/json",
                            {
                                HARNESS_TEST(TestPasses),
                                HARNESS_TEST(TestFails),
                                HARNESS_TEST(TestSkips),
                                HARNESS_TEST(TestLogsEscapes),
                                HARNESS_TEST(TestPrintsEscapes),
                                HARNESS_TEST(TestPrintsALot),
                                HARNESS_TEST(TestPrintsFromThreads),
                                HARNESS_TEST(TestChildProcessPrints),
                            },
                            {
                                HARNESS_BENCHMARK(BenchmarkAllocates),
                                HARNESS_BENCHMARK(BenchmarkPrints),
                                HARNESS_BENCHMARK(BenchmarkSkips),
                            }};

}  // namespace
