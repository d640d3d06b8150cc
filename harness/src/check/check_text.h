// The text of a failed check's entry that does not depend on its values: the
// expression as written, without the extra values after it.
#ifndef HARNESS_SRC_CHECK_CHECK_TEXT_H_
#define HARNESS_SRC_CHECK_CHECK_TEXT_H_

#include <string_view>

#include "harness/check.h"

namespace harness::detail {

// `arguments` (a check macro's arguments after the context, as the
// preprocessor wrote them) without its last `extras` top-level
// comma-separated parts. Commas inside parentheses, brackets, braces and
// string or character literals are not top-level; angle brackets are not
// told apart from comparisons, so `f<a, b>(x)` as an extra value cuts wrong.
std::string_view CheckedExpression(std::string_view arguments, int extras);

// "==", "!=", "<", "<=", ">" or ">=".
std::string_view OperatorText(CompareOp op);

}  // namespace harness::detail

#endif  // HARNESS_SRC_CHECK_CHECK_TEXT_H_
