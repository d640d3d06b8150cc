// A recursive-descent reader of the XML subset the chart uses.
#include "xml_checker.h"

#include <cctype>
#include <charconv>
#include <sstream>

namespace benchreport::testing_xml {
namespace {

// Reads the text once from front to back, with pos_ as the shared cursor that each method moves
// past what it consumed. Failures are recorded in error_ instead of thrown, and the parsing loops
// stop once it is set. The parser keeps only a view, so the text must outlive it.
class XmlParser {
 public:
  explicit XmlParser(std::string_view text) : text_(text) {}

  std::unique_ptr<Element> Parse() {
    SkipSpace();
    auto root = ParseElement();
    SkipSpace();
    // Anything but white space after the root is refused, so "<svg/><svg/>" fails at the second
    // element.
    if (root && pos_ != text_.size()) Fail("text after the root element");
    return error_.empty() ? std::move(root) : nullptr;
  }
  const std::string& error() const { return error_; }

 private:
  void Fail(const std::string& why) {
    // Only the first failure is kept, since later ones may merely follow from it. The offset is
    // the cursor's place when the failure was noticed.
    if (error_.empty()) error_ = why + " at offset " + std::to_string(pos_);
  }
  bool At(std::string_view s) const {
    return text_.substr(pos_).starts_with(s);
  }
  void SkipSpace() {
    // The cast matters for bytes of UTF-8 text: std::isspace is undefined for negative values
    // other than EOF, and char may be signed.
    while (pos_ < text_.size() &&
           std::isspace(static_cast<unsigned char>(text_[pos_])))
      ++pos_;
  }
  std::string Name() {
    const std::size_t start = pos_;
    while (pos_ < text_.size() &&
           (std::isalnum(static_cast<unsigned char>(text_[pos_])) ||
            text_[pos_] == '-' || text_[pos_] == ':' || text_[pos_] == '_')) {
      ++pos_;
    }
    // An empty name is the failure that rejects comments and DOCTYPEs: after '<', the '!' is not a
    // name character.
    if (pos_ == start) Fail("name expected");
    return std::string(text_.substr(start, pos_ - start));
  }
  // Text up to `end`, entities decoded; '<' is an error.
  std::string Characters(char end) {
    std::string out;
    while (pos_ < text_.size() && text_[pos_] != end) {
      const char c = text_[pos_];
      if (c == '<') {
        if (end == '<') break;
        Fail("'<' in an attribute value");
        return out;
      }
      if (c != '&') {
        out += c;
        ++pos_;
        continue;
      }
      // The search may run past the end of this value or text. A stray '&' still fails, either for
      // want of any semicolon or because the long stretch up to one is not a known entity.
      const std::size_t semicolon = text_.find(';', pos_);
      if (semicolon == std::string_view::npos) {
        Fail("unterminated entity");
        return out;
      }
      const std::string_view entity =
          text_.substr(pos_ + 1, semicolon - pos_ - 1);
      static const std::map<std::string_view, char> kNamed = {{"amp", '&'},
                                                              {"lt", '<'},
                                                              {"gt", '>'},
                                                              {"quot", '"'},
                                                              {"apos", '\''}};
      if (const auto named = kNamed.find(entity); named != kNamed.end()) {
        out += named->second;
      } else if (entity.size() > 1 && entity[0] == '#') {
        out += '?';  // the chart never needs one; only its form is checked
        int code = 0;
        const bool hex = entity[1] == 'x';
        const std::string_view digits = entity.substr(hex ? 2 : 1);
        const auto result = std::from_chars(
            digits.data(), digits.data() + digits.size(), code, hex ? 16 : 10);
        // The digits must be consumed to the last one. For "&#x3c;" they are "3c", read in base
        // 16; for "&#xzz;" reading stops at the first 'z' and the reference is refused.
        if (result.ptr != digits.data() + digits.size() || digits.empty()) {
          Fail("bad character reference");
        }
      } else {
        Fail("unknown entity &" + std::string(entity) + ";");
      }
      pos_ = semicolon + 1;
    }
    return out;
  }
  std::unique_ptr<Element> ParseElement() {
    if (!At("<")) {
      Fail("'<' expected");
      return nullptr;
    }
    ++pos_;
    auto element = std::make_unique<Element>();
    element->name = Name();
    // Reads attributes until the start tag ends. "/>" completes the element at once, while ">"
    // leads on to the content loop below.
    while (error_.empty()) {
      SkipSpace();
      if (At("/>")) {
        pos_ += 2;
        return element;
      }
      if (At(">")) {
        ++pos_;
        break;
      }
      const std::string attribute = Name();
      SkipSpace();
      if (!At("=")) Fail("'=' expected");
      ++pos_;
      SkipSpace();
      if (!At("\"") && !At("'")) {
        Fail("quoted value expected");
        return nullptr;
      }
      // The opening quote is remembered because the value ends only at the same kind, so the other
      // kind may appear inside it.
      const char quote = text_[pos_++];
      std::string value = Characters(quote);
      if (!At(std::string_view(&quote, 1))) Fail("unterminated value");
      ++pos_;
      // emplace leaves an existing entry alone and returns false in second, which is how a
      // repeated attribute is detected.
      if (!element->attributes.emplace(attribute, value).second) {
        Fail("attribute " + attribute + " given twice");
      }
    }
    while (error_.empty()) {
      // Text is gathered in pieces around the children: "a<b/>c" gives the text "ac" and one
      // child, so the position of a child within the text is not kept.
      element->text += Characters('<');
      if (pos_ >= text_.size()) {
        Fail("<" + element->name + "> never closed");
        break;
      }
      if (At("</")) {
        pos_ += 2;
        if (Name() != element->name) Fail("</" + element->name + "> expected");
        SkipSpace();
        if (!At(">")) Fail("'>' expected");
        ++pos_;
        break;
      }
      // A null child always comes with an error set, so the loop then ends and the failure passes
      // up through each enclosing element.
      if (auto child = ParseElement())
        element->children.push_back(std::move(child));
    }
    // An element read to its end is still dropped if an error was recorded on the way, so no
    // partial tree is returned.
    return error_.empty() ? std::move(element) : nullptr;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  std::string error_;
};

}  // namespace

// Splits the attribute at white space and compares whole tokens: "x bar" has the classes "x" and
// "bar", but not "ba".
bool Element::HasClass(std::string_view wanted) const {
  const auto found = attributes.find("class");
  if (found == attributes.end()) return false;
  std::istringstream classes(found->second);
  std::string token;
  while (classes >> token) {
    if (token == wanted) return true;
  }
  return false;
}

std::unique_ptr<Element> ParseXml(std::string_view text, std::string& error) {
  XmlParser parser(text);
  std::unique_ptr<Element> root = parser.Parse();
  // Overwrites whatever the caller had in error, leaving it empty on success. The tree holds its
  // own copies of the strings, so it may outlive the text.
  error = parser.error();
  return root;
}

// Adds a match before visiting its children, which yields document order. The pointers borrow from
// the tree and are valid only while it lives.
void Collect(const Element& element, std::string_view name,
             std::string_view class_name, std::vector<const Element*>& found) {
  if (element.name == name &&
      (class_name.empty() || element.HasClass(class_name))) {
    found.push_back(&element);
  }
  for (const auto& child : element.children) {
    Collect(*child, name, class_name, found);
  }
}

std::vector<const Element*> FindAll(const Element& root, std::string_view name,
                                    std::string_view class_name) {
  std::vector<const Element*> found;
  Collect(root, name, class_name, found);
  return found;
}

}  // namespace benchreport::testing_xml
