/*
 * Describes an exception by its type and message: DescribeException rethrows a stored one so that
 * DescribeCurrentException can inspect it as the one being handled.
 */
#include "exception_text.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace harness::detail {

namespace {

std::string Demangle(const char* mangled) {
  int status = 0;
  // The demangled name is allocated with malloc, hence std::free.
  std::unique_ptr<char, void (*)(void*)> name(
      abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
  return status == 0 && name ? std::string(name.get()) : std::string(mangled);
}

}  // namespace

std::string DescribeException(std::exception_ptr exception) {
  std::string text = "uncaught exception";
  try {
    // The pointer must not be null.
    std::rethrow_exception(exception);
  } catch (...) {
    if (const std::string thrown = DescribeCurrentException();
        !thrown.empty()) {
      text.push_back(' ');
      text += thrown;
    }
  }
  return text;
}

// Call it only while an exception is being handled: the bare throw would otherwise terminate the
// process. A thrown int gives "int", without a message.
std::string DescribeCurrentException() {
  std::string text;
  if (const std::type_info* type = abi::__cxa_current_exception_type();
      type != nullptr) {
    text = Demangle(type->name());
  }
  try {
    throw;
  } catch (const std::exception& e) {
    // what() may break its contract and return null.
    if (const char* what = e.what(); what != nullptr) {
      text += ": ";
      text += what;
    }
  } catch (...) {
  }
  return text;
}

}  // namespace harness::detail
