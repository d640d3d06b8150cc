// Every template of print.h, with a value of each kind it prints, under the
// strict warnings of strict_headers.sh.
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include "harness/print.h"

namespace {

// No operator<< takes a Plain, and a scoped enum does not convert to int by itself, so there is
// just the underlying short to print from.
enum class Plain : short { kOne = 1 };
enum Unscoped { kUnscopedTwo = 2 };
enum class Named { kThree };

// Declared in the namespace of Named, where argument-dependent lookup finds it from inside a
// template of another namespace. Elsewhere the harness's templates could miss it.
std::ostream& operator<<(std::ostream& os, Named) { return os << "three"; }

struct Streamed {
  int value;
};

std::ostream& operator<<(std::ostream& os, const Streamed& s) {
  return os << "streamed " << s.value;
}

struct Own {
  int value;
};

// A type's own printing function, beside the type for argument-dependent lookup. It hands the
// member back to AppendValue, so Own{6} gets the text that the int 6 gets.
void HarnessPrint(std::string& out, const Own& own) {
  harness::AppendValue(out, own.value);
}

// Has neither an operator<< nor a HarnessPrint, so it covers the values whose type says nothing
// about its text.
struct Opaque {
  int value;
};

}  // namespace

std::string UsesPrint() {
  static_assert(harness::detail::HasTextForm<int>);
  std::string out;
  const std::string text = "text";
  harness::AppendValue(out, true);
  harness::AppendValue(out, 'c');
  // char, signed char and unsigned char are three distinct types, so each needs a call of its own.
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
  harness::AppendValue(out, Own{6});
  harness::AppendValue(out, Opaque{7});
  const int array[] = {1, 2};
  harness::AppendValue(out, array);
  harness::AppendValue(out, std::vector<float>{0.5f});
  harness::AppendValue(out, std::array<Opaque, 1>{});
  // The map is empty, yet the call still compiles the printing of its nested vector of short,
  // which is where a warning would show.
  harness::AppendValue(out, std::map<std::string, std::vector<short>>{});
  harness::AppendValue(out, std::make_pair(1u, 'c'));
  harness::AppendValue(out, std::make_tuple(-1L, text, Own{8}));
  harness::AppendValue(out, std::optional<unsigned char>{});
  // A std::string does not convert to int, so the variant holds its second alternative.
  harness::AppendValue(out, std::variant<int, std::string>{text});
  harness::AppendValue(out, std::make_unique<const int>(9));
  // A null pointer to an array, where the line above has a pointer that owns a value.
  harness::AppendValue(out, std::shared_ptr<char[]>());
  harness::AppendValue(out, std::byte{10});
  harness::AppendValue(out, std::chrono::milliseconds(11));
  harness::AppendValue(out, std::chrono::duration<float>(1.5f));
  harness::detail::AppendCheckValue(out, text);
  harness::detail::AppendCheckValue(out, 'q');
  harness::detail::AppendCheckValue(out, std::vector<std::string>{text});
  harness::detail::AppendCheckValue(out, Opaque{12});
  // The two texts share the line "a" and differ in the second, b against c.
  harness::detail::AppendLineDiff(out, "a\nb", "a\nc");
  out += harness::FormatLine("line", 1, 2.5, text, Streamed{6});
  harness::PrintLine("printed", 7, Named::kThree);
  harness::WriteStandardOutput(out);
  return out;
}
