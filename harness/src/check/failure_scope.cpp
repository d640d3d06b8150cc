// The failure scopes of each thread, innermost first, and the entries that
// show them.
#include <string>
#include <utility>
#include <vector>

#include "base_name.h"
#include "harness/context.h"
#include "harness/scope.h"

namespace harness {
namespace {

// Head of this thread's linked list of live scopes, chained through outer_. A failure logged on
// another thread does not see them.
thread_local const FailureScope* innermost_scope = nullptr;

void AppendAt(std::string& message, const char* file, int line) {
  message.append("at ");
  message.append(detail::BaseName(file != nullptr ? file : "???"));
  message.push_back(':');
  message.append(std::to_string(line));
  message.push_back('\n');
}

}  // namespace

// The initializer of outer_ reads the old head before the body replaces it; the other way round,
// the scope would link to itself.
FailureScope::FailureScope(const Context& context, std::string text)
    : context_(&context),
      outer_(innermost_scope),
      text_(new std::string(std::move(text))),
      caller_{nullptr, 0} {
  innermost_scope = this;
}

FailureScope::FailureScope(const Context& context,
                           const detail::PrintedValue* values, int count)
    : context_(&context),
      outer_(innermost_scope),
      text_(new std::string()),
      caller_{nullptr, 0} {
  detail::AppendLine(*text_, values, count);
  // The values' line ends where the entry's next line starts.
  text_->pop_back();
  innermost_scope = this;
}

FailureScope::FailureScope(const Context& context, Location caller)
    : context_(&context),
      outer_(innermost_scope),
      text_(nullptr),
      caller_(caller) {
  innermost_scope = this;
}

// Puts the saved outer scope back as head, so scopes must end in reverse order of construction, on
// the thread that made them.
FailureScope::~FailureScope() {
  innermost_scope = outer_;
  delete text_;
}

const std::string& FailureScope::Text() const {
  static const std::string kNone;
  return text_ != nullptr ? *text_ : kNone;
}

void Context::AddFailureLog(const detail::PrintedValue* values, int count,
                            const char* file, int line) {
  std::string message;
  detail::AppendLine(message, values, count);
  AddFailureLog(std::move(message), file, line);
}

void Context::AddFailureLog(std::string message, const char* file, int line) {
  std::vector<const FailureScope*> scopes;
  for (const FailureScope* scope = innermost_scope; scope != nullptr;
       scope = scope->Outer()) {
    // Scopes of other contexts can lie between those of this one, so they are passed over rather
    // than ending the walk.
    if (scope->Owner() == this) scopes.push_back(scope);
  }
  if (scopes.empty()) {
    AddLog(std::move(message), file, line);
    return;
  }
  if (message.empty() || message.back() != '\n') message.push_back('\n');
  const char* entry_file = file;
  int entry_line = line;
  bool relocated = false;
  // The list was collected innermost first, so this goes from the outermost scope inwards. The
  // outermost caller becomes the entry's own location and the others are written as lines. With
  // caller a.cpp:10 around caller b.cpp:20 and a check at c.cpp:30, the entry is placed at
  // a.cpp:10 and its message gains "at b.cpp:20", then "at c.cpp:30".
  for (auto scope = scopes.rbegin(); scope != scopes.rend(); ++scope) {
    if (!(*scope)->IsCaller()) {
      message.append((*scope)->Text());
      message.push_back('\n');
    } else if (!relocated) {
      entry_file = (*scope)->Caller().file;
      entry_line = (*scope)->Caller().line;
      relocated = true;
    } else {
      AppendAt(message, (*scope)->Caller().file, (*scope)->Caller().line);
    }
  }
  if (relocated) AppendAt(message, file, line);
  AddLog(std::move(message), entry_file, entry_line);
}

}  // namespace harness
