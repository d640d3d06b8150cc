/*
 * Words the log entries for routines that ended abnormally, each closed by a newline;
 * InvokeRoutine does the marking as failed, even where the swallowed end was a skip.
 */
#include "routine_call.h"

#include "exception_text.h"

namespace harness::detail {

std::string DescribeEscapedException(std::exception_ptr exception) {
  return DescribeException(exception) + "\n";
}

std::string DescribeSwallowedEnd(bool skip) {
  return std::string(skip ? "SkipNow or Skip" : "FailNow or Fatal") +
         " ends the routine by unwinding its stack, but the routine caught "
         "the unwinding (a catch (...) that does not rethrow) and went on; "
         "marked failed\n";
}

}  // namespace harness::detail
