#include "routine_call.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace harness::detail {

namespace {

std::string Demangle(const char* mangled) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> name(
      abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
  return status == 0 && name ? std::string(name.get()) : std::string(mangled);
}

}  // namespace

std::string DescribeEscapedException(std::exception_ptr exception) {
  const std::type_info* type = abi::__cxa_current_exception_type();
  std::string text = "uncaught exception";
  if (type != nullptr) text.append(" ").append(Demangle(type->name()));
  try {
    std::rethrow_exception(exception);
  } catch (const std::exception& e) {
    // what() may break its contract and return null.
    if (const char* what = e.what(); what != nullptr) {
      text += ": ";
      text += what;
    }
  } catch (...) {
  }
  text.push_back('\n');
  return text;
}

std::string DescribeSwallowedEnd(bool skip) {
  return std::string(skip ? "SkipNow or Skip" : "FailNow or Fatal") +
         " ends the routine by unwinding its stack, but the routine caught "
         "the unwinding (a catch (...) that does not rethrow) and went on; "
         "marked failed\n";
}

}  // namespace harness::detail
