// Every macro and template of fuzz.h, under the strict warnings of
// strict_headers.sh: each kind of body, each argument type, each seed form.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "harness/fuzz.h"

namespace {

// The parameters after the context set the types that a seed has to supply, here text and a 16-bit
// integer.
void Body(harness::TestContext& t, std::string_view text, std::int16_t n) {
  t.Log(text, n);
}

// Since C++17 noexcept is part of a function's type, so Fuzz has to accept a pointer to such a
// function, and also a result it has no use for.
int BodyReturning(harness::TestContext&, const std::string& text) noexcept {
  return static_cast<int>(text.size());
}

void FuzzListed(harness::FuzzContext& f) {
  // The text is a string literal while Body takes a string_view, so the seed's type need not be
  // the parameter's own.
  f.Add("literal", std::int16_t{1});
  f.Fuzz(Body);
}

void FuzzThroughPointer(harness::FuzzContext& f) {
  f.Add(std::string("x"));
  f.Fuzz(&BodyReturning);
}

}  // namespace

const harness::Suite kSuite{
    "orvane/tests/strict",
    {HARNESS_FUZZ(FuzzListed),
     HARNESS_FUZZ(FuzzThroughPointer, harness::Labels{"fuzz"})}};

HARNESS_FUZZ_CASE(FuzzEveryType) {
  const std::vector<std::uint8_t> bytes = {1, 2};
  // Seed values pair with the body's parameters by position: "s" goes to s, the last wchar_t to w.
  // A type added to one list needs its partner at the same place in the other.
  f.Add(std::string("s"), std::string_view("v"), bytes,
        std::span<const std::uint8_t>(bytes), true, 'c',
        static_cast<signed char>(-1), static_cast<unsigned char>(1), short{-2},
        static_cast<unsigned short>(2), -3, 3u, -4L, 4UL, -5LL, 5ULL, 0.5f,
        0.25, char8_t{1}, char16_t{2}, char32_t{3}, wchar_t{4});
  f.Fuzz([](harness::TestContext& t, std::string s, std::string_view v,
            const std::vector<std::uint8_t>& b, std::span<const std::uint8_t> p,
            bool yes, char c, signed char i8, unsigned char u8, short i16,
            unsigned short u16, int i32, unsigned u32, long i64,
            unsigned long u64, long long ll, const unsigned long long& ull,
            float x, const double& y, char8_t c8, char16_t c16, char32_t c32,
            wchar_t w) {
    // The vector and the span are logged by size, and the narrow integers and wide characters are
    // cast to int, unsigned or long first.
    t.Log(s, v, b.size(), p.size(), yes, c, static_cast<int>(i8),
          static_cast<int>(u8), i16, u16, i32, u32, i64, u64, ll, ull, x, y,
          static_cast<unsigned>(c8), static_cast<unsigned>(c16),
          static_cast<unsigned>(c32), static_cast<long>(w));
  });
}

HARNESS_FUZZ_CASE(FuzzMutableBody, harness::Labels{"slow"}) {
  int calls = 0;
  // The closure counts in its own copy of calls, so the variable outside stays 0. Being mutable,
  // its call operator is not const, and Fuzz must not call it through a const reference.
  f.Fuzz([calls](harness::TestContext& t, bool flag) mutable {
    ++calls;
    t.Log(flag, calls);
  });
}

// The body leaves f untouched, which must not draw an unused-parameter warning from the macro.
HARNESS_FUZZ_CASE(FuzzUnused) {}
