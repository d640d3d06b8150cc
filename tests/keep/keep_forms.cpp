// Every form of Keep and KeepMemory a benchmark may write, for
// keep_forms.sh to compile with each compiler at each optimisation level:
// the choice of asm constraints depends on both, and a wrong one stops the
// build only where the optimiser keeps the value in a register.
#include <cstdint>
#include <string>

#include "harness/keep.h"

namespace {

// Two members of unlike width in a class small enough for a general register on common 64-bit
// targets, so a register is a tempting home for it.
struct Small {
  std::int32_t a;
  std::int16_t b;
};

// Eight doubles, 64 bytes with the usual 8-byte double: too big for a general register, in
// contrast to Small.
struct Large {
  double values[8];
};

enum class Colour : unsigned char { kRed, kGreen };

int Twice(int x) { return 2 * x; }

}  // namespace

// External linkage means code elsewhere may read or write it, so its value cannot be assumed the
// way a local's can.
int keep_forms_global = 0;

// Parameters and return values keep the compiler from folding the values
// away, so that some live in registers and some in memory.
void KeepConstLvalues(int n, const std::string& text) {
  // Initialised from a literal, so the optimiser may treat it as an immediate; from_n below is
  // known only at run time.
  const int i = 42;
  const int from_n = n * 3;
  const double d = 1.5 * n;
  const bool flag = n > 0;
  const Colour colour = n > 0 ? Colour::kRed : Colour::kGreen;
  const Small small{n, 2};
  const Large large{{1.0 * n}};
  const std::string copy = text;
  const int* const pointer = &from_n;
  const int array[4] = {n, n + 1, n + 2, n + 3};
  const long double wide = n;
  harness::Keep(i);
  harness::Keep(from_n);
  harness::Keep(d);
  harness::Keep(flag);
  harness::Keep(colour);
  harness::Keep(small);
  harness::Keep(large);
  harness::Keep(copy);
  harness::Keep(text);
  harness::Keep(pointer);
  // The mask keeps the index within 0 to 3 for any n: 6 gives 2, and -1 gives 3 in two's
  // complement.
  harness::Keep(array[n & 3]);
  harness::Keep(array);
  harness::Keep(wide);
}

// Passes modifiable objects, then reads many of them again for the result, so those values are
// still needed after their Keep calls.
int KeepLvalues(int n, std::string& text) {
  int i = 42;
  int from_n = n * 3;
  double d = 1.5 * n;
  float f = 0.5f;
  bool flag = n > 0;
  char c = 'x';
  unsigned char byte = 7;
  std::uint64_t big = 1;
  Colour colour = Colour::kRed;
  Small small{n, 2};
  Large large{{1.0 * n}};
  std::string copy = text;
  int* pointer = &from_n;
  const char* c_string = "text";
  int array[4] = {n, n + 1, n + 2, n + 3};
  long double wide = n;
  // Captures n by value, giving a closure object that holds one int.
  auto lambda = [n] { return n; };
  harness::Keep(i);
  harness::Keep(from_n);
  harness::Keep(d);
  harness::Keep(f);
  harness::Keep(flag);
  harness::Keep(c);
  harness::Keep(byte);
  harness::Keep(big);
  harness::Keep(colour);
  harness::Keep(small);
  harness::Keep(small.b);
  harness::Keep(large);
  harness::Keep(large.values[n & 7]);
  harness::Keep(copy);
  harness::Keep(text);
  harness::Keep(pointer);
  harness::Keep(c_string);
  harness::Keep(array[n & 3]);
  harness::Keep(array);
  harness::Keep(wide);
  harness::Keep(lambda);
  harness::Keep(keep_forms_global);
  return i + from_n + static_cast<int>(d + f + wide) + flag + c + byte +
         static_cast<int>(big) + small.a + static_cast<int>(copy.size()) +
         *pointer + array[0] + lambda();
}

// Passes temporaries and constants, which have no named object behind them; each temporary lives
// until the end of its own statement.
void KeepRvalues(int n, const std::string& text) {
  harness::Keep(42);
  harness::Keep(n + 1);
  harness::Keep(Twice(n));
  harness::Keep(1.5 * n);
  harness::Keep(n > 0);
  harness::Keep(Colour::kGreen);
  harness::Keep(Small{n, 3});
  harness::Keep(Large{{2.0 * n}});
  harness::Keep(text + "!");
  harness::Keep(std::string(64, 'x'));
  harness::Keep(&n);
  // Taking the address requires a real function to point at, even if the call above is inlined.
  harness::Keep(&Twice);
  harness::Keep(nullptr);
  harness::Keep(text.size());
}

// Passes expressions whose side effects later statements rely on, so each must take effect exactly
// once. With n = 1, sum ends at 1, d at 2 and i at 3, while the other terms are 0, giving 6.
int KeepAssignments(int n, std::string& text) {
  int sum = 0;
  double d = 1;
  int i = 0;
  std::uint64_t big = 0;
  Small small{};
  Large large{};
  int array[4] = {};
  const int* pointer = array;
  harness::Keep(i = n);
  harness::Keep(keep_forms_global = 3);
  harness::Keep(small = Small{n, 1});
  harness::Keep(large = Large{{1.0 * n}});
  // Changes the caller's string: with n = 2 it ends as "assignedxx".
  harness::Keep(text = "assigned");
  harness::Keep(array[n & 3] = n);
  for (int k = 0; k < n; ++k) {
    harness::Keep(sum += 1);
    harness::Keep(d *= 2);
    harness::Keep(big <<= 1);
    harness::Keep(i ^= k);
    harness::Keep(++i);
    // Yields the old value as a temporary, whereas ++i yields i itself.
    harness::Keep(i++);
    harness::Keep(pointer += 1);
    harness::Keep(array[k & 3] += k);
    harness::Keep(small.a -= 1);
    harness::Keep(large.values[k & 7] += 0.5);
    harness::Keep(text += "x");
  }
  return sum + static_cast<int>(d) + i + static_cast<int>(big) + small.a +
         array[0];
}

// Covers a local array, string storage, addresses of single objects, a null pointer and the call
// without an argument.
void KeepMemoryForms(int n, std::string& text) {
  unsigned char buffer[64];
  // The cast reduces n modulo 256 where a byte has 8 bits, so 300 fills the buffer with 44.
  for (unsigned char& byte : buffer) byte = static_cast<unsigned char>(n);
  harness::KeepMemory(buffer);
  harness::KeepMemory(text.data());
  Large large{{1.0 * n}};
  harness::KeepMemory(&large);
  harness::KeepMemory(&n);
  harness::KeepMemory(nullptr);
  harness::KeepMemory();
}
