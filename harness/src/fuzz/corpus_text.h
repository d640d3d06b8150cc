// The text form of one input of a fuzz target, as a corpus file holds it:
//
//   orvane fuzz v1
//   string("a=1\n")
//   int32(-3)
//   bytes("\x00\xff")
//   bool(true)
//   char('x')
//   double(0.5)
//
// The first line names the format and its version; each line after it is
// one argument, `kind(value)` with the kind as KindName spells it
// (fuzz_value.h), nothing before or after. A byte string is in double
// quotes and a char in single quotes; inside them \\ \" \' \n \r \t and
// \xNN (two hex digits, either case) stand for one byte each, and every
// other byte stands for itself except the ASCII controls and DEL, which
// must be escaped. Integers are decimal, a bool is true or false, float and
// double are what std::from_chars reads (inf, -inf and nan included). The
// lines end with a line feed; the last may lack it.
//
// Rendering writes the shortest form that reads back to the same bytes:
// printable ASCII as it is, every other byte as \xNN (lowercase), numbers as
// std::to_chars writes them. Every value renders, and reads back to itself,
// except that a NaN reads back as the quiet NaN of its sign.
#ifndef HARNESS_SRC_FUZZ_CORPUS_TEXT_H_
#define HARNESS_SRC_FUZZ_CORPUS_TEXT_H_

#include <span>
#include <string>
#include <string_view>

#include "fuzz_value.h"

namespace harness::detail {

// The first line of every corpus file.
inline constexpr std::string_view kCorpusHeader = "orvane fuzz v1";

// `value` as one line of a corpus file, without its line feed.
std::string RenderValue(const FuzzValue& value);

// The whole file for `values`: the header, then one line per value, each
// with its line feed.
std::string RenderCorpus(std::span<const FuzzValue> values);

struct CorpusParse {
  FuzzValues values;
  // Empty when the text is a corpus file; otherwise the reason, one line,
  // about line `line` (1 for the header).
  std::string error;
  int line = 0;
};

// Reads a corpus file's text. Any bytes are accepted as input: a text that
// is not a corpus file gives an error naming the first line at fault, never
// a partial list. A file with no argument line is an error too.
CorpusParse ParseCorpus(std::string_view text);

}  // namespace harness::detail

#endif  // HARNESS_SRC_FUZZ_CORPUS_TEXT_H_
