/*
 * Runs ParseJson on literal texts and checks the tree it returns: one nested report event walked
 * with Find, then tables of string escapes, of texts that must be refused and of number spellings.
 * The tests that read a tree first assert that there is one, because the optional is dereferenced
 * right after. In the table loops the input is streamed into the failure message, which tells
 * which row failed.
 */
#include "json_value.h"

#include <gtest/gtest.h>

#include <string>

namespace benchreport {
namespace {

TEST(ParseJsonTest, ReadsTheEventsOfAReport) {
  const std::optional<JsonValue> event = ParseJson(
      R"({"action":"result","benchmark":"BenchmarkFill<int, 8>","procs":4,)"
      R"("n":1000,"ns_per_op":1.5e1,"metrics":{"hits/op":0,"x":-2.5},)"
      R"("list":[1,[],{}],"ok":true,"no":false,"none":null} )");
  ASSERT_TRUE(event.has_value());
  ASSERT_EQ(event->kind, JsonValue::Kind::kObject);
  EXPECT_EQ(event->Find("benchmark")->text, "BenchmarkFill<int, 8>");
  EXPECT_EQ(event->Find("procs")->number, 4);
  EXPECT_EQ(event->Find("ns_per_op")->number, 15);
  const JsonValue* metrics = event->Find("metrics");
  ASSERT_EQ(metrics->members.size(), 2u);
  EXPECT_EQ(metrics->members[0].key, "hits/op");
  EXPECT_EQ(metrics->members[1].value.number, -2.5);
  EXPECT_EQ(event->Find("list")->items.size(), 3u);
  EXPECT_TRUE(event->Find("ok")->boolean);
  // A fresh JsonValue has boolean false, so only the kind shows that a false was read.
  EXPECT_EQ(event->Find("no")->kind, JsonValue::Kind::kBool);
  EXPECT_EQ(event->Find("none")->kind, JsonValue::Kind::kNull);
  EXPECT_EQ(event->Find("missing"), nullptr);
  // "ok" holds a bool, and Find on anything but an object gives null.
  EXPECT_EQ(event->Find("ok")->Find("x"), nullptr);
}

TEST(ParseJsonTest, UnescapesStrings) {
  const struct {
    const char* json;
    std::string text;
  } cases[] = {
      {R"("a\"b\\c\/d")", "a\"b\\c/d"},
      {R"("\b\f\n\r\t")", "\b\f\n\r\t"},
      {R"("\u0041\u00e9\u20ac")", "A\xc3\xa9\xe2\x82\xac"},
      {R"("\ud83d\ude00")", "\xf0\x9f\x98\x80"},
      {R"("\ud83dx")", "\xef\xbf\xbdx"},  // lone high surrogate
      {R"("\ude00")", "\xef\xbf\xbd"},    // lone low surrogate
      {R"("\ud83d\u0041")",
       "\xef\xbf\xbd"
       "A"},                               // high, then no low
      {"\"caf\xc3\xa9\"", "caf\xc3\xa9"},  // UTF-8 kept as it is
  };
  for (const auto& c : cases) {
    const std::optional<JsonValue> value = ParseJson(c.json);
    ASSERT_TRUE(value.has_value()) << c.json;
    EXPECT_EQ(value->text, c.text) << c.json;
  }
}

TEST(ParseJsonTest, RejectsWhatIsNotOneWellFormedValue) {
  // "1e999" fits the grammar but exceeds a double's range, and the string with \t holds a raw tab,
  // which JSON allows only escaped.
  for (const char* text : {"",          "{",         "{\"a\":1",
                           "{\"a\" 1}", "{a:1}",     "{\"a\":1,}",
                           "[1,]",      "\"open",    "\"tab\there\"",
                           "\"\\x\"",   "\"\\u12\"", "01",
                           "+1",        ".5",        "1.",
                           "1e",        "-",         "1e999",
                           "tru",       "nul",       "{} {}",
                           "{\"a\":1}x"}) {
    EXPECT_FALSE(ParseJson(text).has_value()) << text;
  }
  // Every bracket is closed, so the depth of 65 is the only ground for refusal; 64 must still
  // pass.
  std::string deep(65, '[');
  deep += std::string(65, ']');
  EXPECT_FALSE(ParseJson(deep).has_value());
  EXPECT_TRUE(ParseJson(std::string(64, '[') + std::string(64, ']')));
}

TEST(ParseJsonTest, ReadsNumbersInJsonsGrammar) {
  // These values are exact in binary, so plain equality holds; -0 compares equal to 0, which
  // leaves its sign unchecked.
  const struct {
    const char* json;
    double number;
  } cases[] = {{"0", 0},      {"-0", 0},        {"12", 12},    {"-3.25", -3.25},
               {"1e3", 1000}, {"2.5E-1", 0.25}, {"1e+2", 100}, {" 7 ", 7}};
  for (const auto& c : cases) {
    const std::optional<JsonValue> value = ParseJson(c.json);
    ASSERT_TRUE(value.has_value()) << c.json;
    EXPECT_EQ(value->number, c.number) << c.json;
  }
}

}  // namespace
}  // namespace benchreport
