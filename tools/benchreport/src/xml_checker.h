// A small XML checker for the tests of the chart: it holds a document to
// the rules a browser applies before it draws anything, and reads it into a
// tree of elements the tests can search.
//
// The rules: one root element; every element closed, in order; attribute
// values quoted and never given twice; '<' never in text or in a value; '&'
// only as one of the five named entities or a character reference.
// Comments, processing instructions and DOCTYPEs are not needed by the
// chart, so they count as errors.
#ifndef BENCHREPORT_SRC_XML_CHECKER_H_
#define BENCHREPORT_SRC_XML_CHECKER_H_

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace benchreport::testing_xml {

struct Element {
  std::string name;
  std::map<std::string, std::string> attributes;
  std::vector<std::unique_ptr<Element>> children;
  // The character data, named entities decoded and character references
  // shown as "?" (the chart writes none).
  std::string text;

  // Whether the class attribute lists `wanted` among its tokens.
  bool HasClass(std::string_view wanted) const;
};

// The root element of `text`, or null with the first breach of the rules,
// and where it is, in `error`.
std::unique_ptr<Element> ParseXml(std::string_view text, std::string& error);

// The elements named `name` (and, unless `class_name` is empty, of that
// class) at or under `root`, in document order.
std::vector<const Element*> FindAll(const Element& root, std::string_view name,
                                    std::string_view class_name = "");

}  // namespace benchreport::testing_xml

#endif  // BENCHREPORT_SRC_XML_CHECKER_H_
