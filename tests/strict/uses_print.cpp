// Every template of print.h, with a value of each kind it prints, under the
// strict warnings of strict_headers.sh.
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

#include "harness/print.h"

namespace {

enum class Plain : short { kOne = 1 };
enum Unscoped { kUnscopedTwo = 2 };
enum class Named { kThree };

std::ostream& operator<<(std::ostream& os, Named) { return os << "three"; }

struct Streamed {
  int value;
};

std::ostream& operator<<(std::ostream& os, const Streamed& s) {
  return os << "streamed " << s.value;
}

}  // namespace

std::string UsesPrint() {
  static_assert(harness::detail::HasTextForm<int>);
  std::string out;
  const std::string text = "text";
  harness::AppendValue(out, true);
  harness::AppendValue(out, 'c');
  harness::AppendValue(out, static_cast<signed char>(-1));
  harness::AppendValue(out, static_cast<unsigned char>(1));
  harness::AppendValue(out, short{-2});
  harness::AppendValue(out, std::uint16_t{2});
  harness::AppendValue(out, -3);
  harness::AppendValue(out, 3u);
  harness::AppendValue(out, std::int64_t{-4});
  harness::AppendValue(out, std::size_t{4});
  harness::AppendValue(out, 0.5f);
  harness::AppendValue(out, 0.25);
  harness::AppendValue(out, 0.125L);
  harness::AppendValue(out, nullptr);
  harness::AppendValue(out, "literal");
  harness::AppendValue(out, text.c_str());
  harness::AppendValue(out, text);
  harness::AppendValue(out, std::string_view(text));
  harness::AppendValue(out, &out);
  harness::AppendValue(out, Plain::kOne);
  harness::AppendValue(out, kUnscopedTwo);
  harness::AppendValue(out, Named::kThree);
  harness::AppendValue(out, Streamed{5});
  out += harness::FormatLine("line", 1, 2.5, text, Streamed{6});
  harness::PrintLine("printed", 7, Named::kThree);
  harness::WriteStandardOutput(out);
  return out;
}
