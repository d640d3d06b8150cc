// The parts of text.h and of the printer's templates that need the standard
// string: the templates in the public headers know std::string by name only,
// so every change to one goes through these.
#include "harness/text.h"

#include <ostream>
#include <string>
#include <string_view>

#include "harness/print.h"

namespace harness {

std::ostream& operator<<(std::ostream& stream, Text text) {
  return stream << std::string_view(text.data(), text.size());
}

namespace detail {

void AppendText(std::string& out, Text text) {
  out.append(text.data(), text.size());
}

void AppendChar(std::string& out, char c) { out.push_back(c); }

std::size_t TextSize(const std::string& out) { return out.size(); }

void AppendLine(std::string& out, const PrintedValue* values, int count) {
  for (int i = 0; i < count; ++i) {
    if (i != 0) out.push_back(' ');
    values[i].print(out, values[i].value);
  }
  out.push_back('\n');
}

void PrintValuesLine(const PrintedValue* values, int count) {
  std::string line;
  AppendLine(line, values, count);
  WriteStandardOutput(line);
}

}  // namespace detail

}  // namespace harness
