// Quoting text for error messages and check failures, so that any bytes a
// user typed show up unambiguously: "a\tb", "caf\xc3" for a cut UTF-8
// sequence, "naïve" kept.
#ifndef HARNESS_SRC_QUOTE_H_
#define HARNESS_SRC_QUOTE_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace harness::detail {

// `text` in double quotes. Quote and backslash are escaped with a backslash;
// \a \b \f \n \r \t \v stand for those controls; other ASCII controls, DEL
// and each byte that is not part of well-formed UTF-8 are written \xNN; code
// points that would not show or could pass for a plain space (C1 controls,
// format characters such as zero-width and bidirectional marks, non-ASCII
// spaces and separators, private use, noncharacters) are written \uNNNN, or
// \UNNNNNNNN above U+FFFF. Hex digits are lowercase. Every other character,
// non-ASCII included, is kept as it is.
std::string Quote(std::string_view text);

// `text` with the same escapes as Quote, but without the quotes around it and
// with quote and backslash kept as they are: for text that is shown bare,
// such as a subtest's name.
std::string EscapeUnseen(std::string_view text);

// Appends `text` with the escapes of Quote, without quotes around it; `quote`
// (a double or a single quote) and backslash are escaped, or neither when
// `quote` is '\0'.
void AppendEscaped(std::string& out, std::string_view text, char quote);

// The length of the longest prefix of `text` of at most `limit` bytes that
// does not end inside a well-formed UTF-8 sequence.
std::size_t Utf8Prefix(std::string_view text, std::size_t limit);

}  // namespace harness::detail

#endif  // HARNESS_SRC_QUOTE_H_
