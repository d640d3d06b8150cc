/*
 * Recovers the checked expression from the text of a macro's arguments, and gives comparison
 * operators their symbols, for failure entries. CheckedExpression scans the text once, collecting
 * commas outside quotes and brackets, and cuts at the one where the trailing extras begin. The
 * result is a view into the caller's text.
 */
#include "check_text.h"

#include <vector>

namespace harness::detail {
namespace {

bool IsAlnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') ||
         (c >= 'A' && c <= 'Z');
}

}  // namespace

std::string_view CheckedExpression(std::string_view arguments, int extras) {
  if (extras <= 0) return arguments;
  std::vector<std::size_t> commas;
  int depth = 0;
  char quote = 0;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const char c = arguments[i];
    if (quote != 0) {
      if (c == '\\') {
        // Skips the escaped character, so that \" does not close the literal.
        ++i;
      } else if (c == quote) {
        quote = 0;
      }
      continue;
    }
    switch (c) {
      case '\'':
        // A digit separator, 1'000, has a letter or digit on each side; a
        // character literal, L'x', has its closing quote two further on.
        if (i > 0 && IsAlnum(arguments[i - 1]) && i + 1 < arguments.size() &&
            IsAlnum(arguments[i + 1]) &&
            (i + 2 >= arguments.size() || arguments[i + 2] != '\'')) {
          break;
        }
        quote = c;
        break;
      case '"':
        quote = c;
        break;
      case '(':
      case '[':
      case '{':
        ++depth;
        break;
      case ')':
      case ']':
      case '}':
        --depth;
        break;
      case ',':
        if (depth == 0) commas.push_back(i);
        break;
      default:
        break;
    }
  }
  // With too few commas found, the whole text is returned; the index below would otherwise wrap.
  if (commas.size() < static_cast<std::size_t>(extras)) return arguments;
  // For `n == 3, "for", name, 7` with 3 extras, this cuts at commas[0], leaving `n == 3`.
  return arguments.substr(
      0, commas[commas.size() - static_cast<std::size_t>(extras)]);
}

std::string_view OperatorText(CompareOp op) {
  switch (op) {
    case CompareOp::kEq:
      return "==";
    case CompareOp::kNe:
      return "!=";
    case CompareOp::kLt:
      return "<";
    case CompareOp::kLe:
      return "<=";
    case CompareOp::kGt:
      return ">";
    case CompareOp::kGe:
      return ">=";
  }
  return "?";
}

}  // namespace harness::detail
