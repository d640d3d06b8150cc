// The parts of print.h compiled once: numbers, the units of durations, the
// count of what a cut left out, and the stream behind a type's operator<<.
//
// Floating-point values go through
// std::to_chars, whose scientific form yields the shortest digits that read
// back to the same value; those digits are then laid out in plain notation
// for values of ordinary size.
//
// Standard output is written through stdio and flushed at once, so printed
// lines keep their order with everything else written through stdio, and a
// write that fails (closed descriptor, full device, vanished reader) is
// dropped without a trace and without a signal.
#include "harness/print.h"

#include <pthread.h>
#include <signal.h>
#include <stdio_ext.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <sstream>
#include <string_view>
#include <system_error>

namespace harness::detail {

namespace {

// Exponents in [kMinPlainExponent, kMaxPlainExponent) print without one.
constexpr int kMinPlainExponent = -4;
constexpr int kMaxPlainExponent = 21;

template <typename F>
void AppendFloating(std::string& out, F value) {
  if (std::isnan(value)) {
    out.append("nan");
    return;
  }
  if (std::isinf(value)) {
    out.append(value < 0 ? "-inf" : "inf");
    return;
  }
  char buffer[64];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value,
                                       std::chars_format::scientific);
  if (ec != std::errc()) {
    out.append("?");
    return;
  }
  const std::string_view text(buffer, end - buffer);
  const std::size_t e_pos = text.find('e');
  int exponent = 0;
  std::from_chars(text.data() + e_pos + 1 + (text[e_pos + 1] == '+'),
                  text.data() + text.size(), exponent);
  if (exponent < kMinPlainExponent || exponent >= kMaxPlainExponent) {
    out.append(text);
    return;
  }

  std::string_view mantissa = text.substr(0, e_pos);
  if (mantissa.front() == '-') {
    out.push_back('-');
    mantissa.remove_prefix(1);
  }
  std::string digits;
  for (char c : mantissa) {
    if (c != '.') digits.push_back(c);
  }
  const int k = static_cast<int>(digits.size());
  if (exponent < 0) {
    out.append("0.");
    out.append(static_cast<std::size_t>(-exponent - 1), '0');
    out.append(digits);
  } else if (k <= exponent + 1) {
    out.append(digits);
    out.append(static_cast<std::size_t>(exponent + 1 - k), '0');
  } else {
    out.append(digits, 0, exponent + 1);
    out.push_back('.');
    out.append(digits, exponent + 1);
  }
}

template <typename I>
void AppendInteger(std::string& out, I value, int base = 10) {
  char buffer[32];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, base);
  out.append(buffer, result.ptr);
}

}  // namespace

void AppendBool(std::string& out, bool value) {
  out.append(value ? "true" : "false");
}

void AppendSigned(std::string& out, long long value) {
  AppendInteger(out, value);
}

void AppendUnsigned(std::string& out, unsigned long long value) {
  AppendInteger(out, value);
}

void AppendFloat(std::string& out, float value) { AppendFloating(out, value); }

void AppendDouble(std::string& out, double value) {
  AppendFloating(out, value);
}

void AppendLongDouble(std::string& out, long double value) {
  AppendFloating(out, value);
}

void AppendPointer(std::string& out, const void* value) {
  out.append("0x");
  AppendInteger(out, reinterpret_cast<std::uintptr_t>(value), 16);
}

void AppendCString(std::string& out, const char* value) {
  out.append(value == nullptr ? "(null)" : value);
}

void AppendByte(std::string& out, unsigned char value) {
  constexpr std::string_view kHexDigits = "0123456789abcdef";
  out.append("0x");
  out.push_back(kHexDigits[value >> 4]);
  out.push_back(kHexDigits[value & 0xf]);
}

void AppendCount(std::string& out, std::size_t count) {
  char digits[32];
  const auto result = std::to_chars(digits, digits + sizeof digits, count);
  const std::string_view text(digits,
                              static_cast<std::size_t>(result.ptr - digits));
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i != 0 && (text.size() - i) % 3 == 0) out.push_back(',');
    out.push_back(text[i]);
  }
}

void AppendDurationUnit(std::string& out, std::intmax_t num,
                        std::intmax_t den) {
  struct Unit {
    std::intmax_t num;
    std::intmax_t den;
    std::string_view suffix;
  };
  // The suffixes of the standard's operator<< for durations, with us for
  // micro so that the text stays ASCII.
  static constexpr Unit kUnits[] = {
      {1, 1000000000000000000, "as"},
      {1, 1000000000000000, "fs"},
      {1, 1000000000000, "ps"},
      {1, 1000000000, "ns"},
      {1, 1000000, "us"},
      {1, 1000, "ms"},
      {1, 100, "cs"},
      {1, 10, "ds"},
      {1, 1, "s"},
      {10, 1, "das"},
      {100, 1, "hs"},
      {1000, 1, "ks"},
      {1000000, 1, "Ms"},
      {1000000000, 1, "Gs"},
      {1000000000000, 1, "Ts"},
      {1000000000000000, 1, "Ps"},
      {1000000000000000000, 1, "Es"},
      {60, 1, "min"},
      {3600, 1, "h"},
      {86400, 1, "d"},
  };
  for (const Unit& unit : kUnits) {
    if (unit.num == num && unit.den == den) {
      out.append(unit.suffix);
      return;
    }
  }
  out.push_back('[');
  AppendInteger(out, num);
  if (den != 1) {
    out.push_back('/');
    AppendInteger(out, den);
  }
  out.append("]s");
}

void AppendElided(std::string& out, std::size_t shown, std::size_t left_out,
                  bool exact) {
  out.append(shown == 0 ? "... (" : ", ... (");
  if (!exact) out.append("at least ");
  AppendCount(out, left_out);
  out.append(left_out == 1 && exact ? " more element)" : " more elements)");
}

void AppendStreamed(std::string& out, StreamWriter write, const void* value) {
  std::ostringstream stream;
  write(stream, value);
  out.append(std::move(stream).str());
}

}  // namespace harness::detail

namespace harness {

namespace {

bool PipeSignalPending() {
  sigset_t pending;
  sigpending(&pending);
  return sigismember(&pending, SIGPIPE) == 1;
}

}  // namespace

void WriteStandardOutput(Text text) {
  // A write to a pipe whose reader has gone raises SIGPIPE, which would end
  // the process by default. The process's disposition belongs to the program,
  // so instead SIGPIPE is blocked for this thread during the write, and a
  // SIGPIPE the write raised is taken off the pending set before the mask is
  // restored. One that was pending already is the caller's and stays.
  sigset_t pipe_only;
  sigemptyset(&pipe_only);
  sigaddset(&pipe_only, SIGPIPE);
  sigset_t old_mask;
  pthread_sigmask(SIG_BLOCK, &pipe_only, &old_mask);
  const bool was_pending = PipeSignalPending();

  flockfile(stdout);
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
  if (std::ferror(stdout)) {
    // glibc drops the unwritten bytes when a write fails, but other stdio
    // implementations keep them to retry on the next flush, which would put
    // this text behind later output. Discard it explicitly either way, and
    // clear the error so that later writes start afresh.
    __fpurge(stdout);
    std::clearerr(stdout);
  }
  funlockfile(stdout);

  if (!was_pending && PipeSignalPending()) {
    // Left pending, it would be delivered the moment the mask is restored.
    const timespec no_wait{};
    while (sigtimedwait(&pipe_only, nullptr, &no_wait) < 0 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
}

}  // namespace harness
