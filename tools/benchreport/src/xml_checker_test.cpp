/*
 * Tests the XML checker from both sides: malformed inputs must give a null root and a message, and
 * one well-formed document must give a tree with the expected names, attributes, text and search
 * results.
 */
#include "xml_checker.h"

#include <gtest/gtest.h>

namespace benchreport::testing_xml {
namespace {

TEST(ParseXmlTest, RejectsWhatABrowserWould) {
  for (const char* bad :
       {"<svg>", "<svg></g>", "<svg a=1/>", "<svg a=\"<\"/>",
        "<svg>a & b</svg>", "<svg>&nbsp;</svg>", "<svg>&#xzz;</svg>",
        "<svg a=\"1\" a=\"2\"/>", "<svg/><svg/>", "<!-- c --><svg/>"}) {
    // Declared inside the loop so that a message from one input cannot satisfy the check for the
    // next.
    std::string error;
    EXPECT_EQ(ParseXml(bad, error), nullptr) << bad;
    EXPECT_FALSE(error.empty()) << bad;
  }
}

TEST(ParseXmlTest, ReadsATree) {
  std::string error;
  const auto root = ParseXml(
      "<svg a='1' class=\"x bar\">\n<g>x &amp; &#x3c; "
      "&lt;y&gt;</g><rect/></svg>\n",
      error);
  ASSERT_NE(root, nullptr) << error;
  EXPECT_EQ(root->name, "svg");
  EXPECT_EQ(root->attributes.at("a"), "1");
  EXPECT_TRUE(root->HasClass("bar"));
  EXPECT_FALSE(root->HasClass("ba"));
  ASSERT_EQ(root->children.size(), 2u);
  // The character reference reads as "?", while the named entities become real angle brackets.
  EXPECT_EQ(root->children[0]->text, "x & ? <y>");
  EXPECT_EQ(FindAll(*root, "rect").size(), 1u);
  EXPECT_EQ(FindAll(*root, "svg", "bar").size(), 1u);
  // A class name with a space matches nothing, because tokens never contain one.
  EXPECT_TRUE(FindAll(*root, "svg", "x bar").empty());
}

}  // namespace
}  // namespace benchreport::testing_xml
