// Every operation of context.h, through both kinds of context, under the
// strict warnings of strict_headers.sh.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "harness/bench_context.h"
#include "harness/context.h"
#include "harness/test_context.h"

namespace {

enum class Mode : unsigned char { kFast, kSlow };

// Logs one value of each kind the log prints, then asks and fails in each
// way; `Ctx` is TestContext or BenchContext.
template <typename Ctx>
void ReportEverything(Ctx& context) {
  const std::string text = "text";
  const std::string_view view = text;
  const char* c_string = "c string";
  const int number = -1;
  const std::size_t size = 2;
  const float single = 0.5f;
  context.Log("values:", number, size, single, 1.5, 2.5L, true, 'c', text, view,
              c_string, &number, nullptr, Mode::kSlow,
              static_cast<unsigned char>(3), std::int64_t{-4});
  context.Log(text);
  context.Log(number);
  if (context.Failed() || context.Skipped()) return;
  context.Error("error", context.Name());
  context.Fail();
  if (harness::Short()) context.Skip("skipped under -test.short");
  if (harness::Procs() > 64) context.SkipNow();
  if (size > 1) context.Fatal("fatal", size);
  context.FailNow();
}

}  // namespace

void UsesContextInTest(harness::TestContext& t) { ReportEverything(t); }
void UsesContextInBenchmark(harness::BenchContext& b) { ReportEverything(b); }
