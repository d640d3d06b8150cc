// Describing an exception that escaped where it should not have: a routine,
// or a thread that std::terminate then ended.
#ifndef HARNESS_SRC_PLATFORM_EXCEPTION_TEXT_H_
#define HARNESS_SRC_PLATFORM_EXCEPTION_TEXT_H_

#include <exception>
#include <string>

namespace harness::detail {

// "uncaught exception std::runtime_error: boom": the demangled type when
// known, and what() for a std::exception whose what() is not null. Call it
// while `exception` is the one being handled (in a catch block, or in a
// terminate handler), since the type is read from there.
std::string DescribeException(std::exception_ptr exception);

// "std::runtime_error: boom", as above without "uncaught exception": the
// exception being handled, for a caller inside a catch block.
std::string DescribeCurrentException();

}  // namespace harness::detail

#endif  // HARNESS_SRC_PLATFORM_EXCEPTION_TEXT_H_
