/*
 * Checks the text helpers of the JUnit report with tables of inputs and exact expected outputs.
 * The first two tests cover how a name becomes a class and a test name, by kind alone and then by
 * module path. The others cover escaping for attributes, wrapping in CDATA sections and the
 * replacement of characters XML cannot hold. The table loops use EXPECT and print the input, so
 * one wrong row does not hide the rest.
 */
#include "runner/reports/formatters/junit_text.h"

#include <gtest/gtest.h>

namespace runner {
namespace {

TEST(JunitCaseName, ByKind) {
  // For a doctest the number of " - " separators decides. "x - - y" has one: the search resumes at
  // index 4, after the first match, and "- y" holds no second. "a - b - c" has two, so the name
  // stays whole under "doctest". The separator needs its spaces, which is why "a-b" is not split.
  // "::x" shows that a class name may be empty.
  const struct {
    TestKind kind;
    std::string_view name;
    std::string_view class_name;
    std::string_view test_name;
  } cases[] = {
      {TestKind::Unit, "plain", "main", "plain"},
      {TestKind::Unit, "parser::tokens::splits_words", "parser::tokens", "splits_words"},
      {TestKind::Unit, "a:::b", "a", ":b"},  // split left to right
      {TestKind::Unit, "::x", "", "x"},
      {TestKind::Integration, "stdin_body_accepted", "integration", "stdin_body_accepted"},
      {TestKind::Integration, "mod::t", "integration", "mod::t"},
      {TestKind::Doctest, "src/lib.cpp - parse (line 10)", "src/lib.cpp", "parse (line 10)"},
      {TestKind::Doctest, " \t lib.cpp  -  item\n", "lib.cpp", "item"},
      {TestKind::Doctest, "\xC2\xA0lib.cpp - item\xE3\x80\x80", "lib.cpp", "item"},
      {TestKind::Doctest, "x - - y", "x", "- y"},
      {TestKind::Doctest, "  no separator here ", "doctest", "no separator here"},
      {TestKind::Doctest, "a - b - c", "doctest", "a - b - c"},
      {TestKind::Doctest, "a-b", "doctest", "a-b"},
      {TestKind::Unknown, "x::y", "unknown", "x::y"},
  };
  for (const auto& c : cases) {
    const JunitCaseName names = junit_case_name(c.name, c.kind);
    EXPECT_EQ(names.class_name, c.class_name) << c.name;
    EXPECT_EQ(names.test_name, c.test_name) << c.name;
  }
}

// Report files group every kind by module path; a name without one keeps its kind's class.
TEST(JunitFileCaseName, SplitsAnyKindAtItsModulePath) {
  // In "cmp::a<b::c" the "<" is never closed, so the depth ends at 1 and the split falls on the
  // last "::", at index 8. In "sizes<std::string>" the brackets balance and the only "::" lies
  // inside them, so the name counts as having no module path. The doctest row goes through
  // junit_case_name(), where "::" means nothing.
  const struct {
    TestKind kind;
    std::string_view name;
    std::string_view class_name;
    std::string_view test_name;
  } cases[] = {
      {TestKind::Integration, "net::http::get", "net::http", "get"},
      {TestKind::Integration, "stdin_body_accepted", "integration", "stdin_body_accepted"},
      {TestKind::Unit, "net::http::get", "net::http", "get"},
      {TestKind::Unit, "plain", "main", "plain"},
      {TestKind::Unit, "a:::b", "a", ":b"},
      // A table case's label and a typed test's type belong to the test's name.
      {TestKind::Unit, "t::each[a::b]", "t", "each[a::b]"},
      {TestKind::Unit, "sizes<std::string>", "main", "sizes<std::string>"},
      {TestKind::Integration, "x::typed<a::b>[c::d]", "x", "typed<a::b>[c::d]"},
      {TestKind::Unit, "cmp::a<b::c", "cmp::a<b", "c"},  // unbalanced: the last "::"
      {TestKind::Unknown, "x::y", "x", "y"},
      {TestKind::Unknown, "x", "unknown", "x"},
      {TestKind::Doctest, "src/a.cpp - ns::item (line 3)", "src/a.cpp", "ns::item (line 3)"},
  };
  for (const auto& c : cases) {
    const JunitCaseName names = junit_file_case_name(c.name, c.kind);
    EXPECT_EQ(names.class_name, c.class_name) << c.name;
    EXPECT_EQ(names.test_name, c.test_name) << c.name;
  }
}

TEST(XmlAttributeText, EscapesAmpersandLessThanQuoteAndLineFeed) {
  // A ">" is escaped only when the text written so far ends in "]]", so "c > d" and "] ]>" keep
  // theirs while "]]]>" does not. Text that already looks escaped is escaped again: "&amp;"
  // becomes "&amp;amp;", and a reader gets back exactly what went in.
  const struct {
    std::string_view text;
    std::string_view expected;
  } cases[] = {
      {"a & b < c > d", "a &amp; b &lt; c > d"},
      {"say \"hi\" 'there'", "say &quot;hi&quot; 'there'"},
      {"line 1\nline 2\n", "line 1&#xA;line 2&#xA;"},
      {"tab\tcr\r", "tab&#x9;cr&#xD;"},
      {"&amp;", "&amp;amp;"},
      {"gr\xC3\xBC\xC3\x9F/\\", "gr\xC3\xBC\xC3\x9F/\\"},
      // Also an element's text (a failure's body), where "]]>" may not stand.
      {"a ]]> b ]]]> c ] ]>", "a ]]&gt; b ]]]&gt; c ] ]>"},
      {"bad \xFF byte", "bad \xEF\xBF\xBD byte"},
  };
  for (const auto& c : cases) EXPECT_EQ(xml_attribute_text(c.text), c.expected) << c.text;
}

TEST(CdataText, KeepsSectionsValidAndLineFeedsOutside) {
  // Empty input still gives one section, and a lone line feed gives an empty one on either side.
  // Between adjacent line feeds no section is opened. A carriage return stays raw inside its
  // section, unlike in xml_attribute_text(), because references are not read inside CDATA.
  const struct {
    std::string_view captured;
    std::string_view expected;
  } cases[] = {
      {"a\nb", "<![CDATA[a]]>&#xA;<![CDATA[b]]>"},
      {"a\n", "<![CDATA[a]]>&#xA;<![CDATA[]]>"},
      {"a\n\nb", "<![CDATA[a]]>&#xA;&#xA;<![CDATA[b]]>"},
      {"a\n\n\nb", "<![CDATA[a]]>&#xA;&#xA;&#xA;<![CDATA[b]]>"},
      {"", "<![CDATA[]]>"},
      {"\n", "<![CDATA[]]>&#xA;<![CDATA[]]>"},
      {"x]]>y", "<![CDATA[x]]]]><![CDATA[>y]]>"},
      {"<?xml?>", "<![CDATA[<]]><![CDATA[?xml?>]]>"},
      {"]]>\n<?", "<![CDATA[]]]]><![CDATA[>]]>&#xA;<![CDATA[<]]><![CDATA[?]]>"},
      {"a\r\nb", "<![CDATA[a\r]]>&#xA;<![CDATA[b]]>"},
      {"a & <b>", "<![CDATA[a & <b>]]>"},
      // The captured text's own markup stays as it was.
      {"<![CDATA[\n", "<![CDATA[<![CDATA[]]>&#xA;<![CDATA[]]>"},
      {"<![CDATA[]]>\n", "<![CDATA[<![CDATA[]]]]><![CDATA[>]]>&#xA;<![CDATA[]]>"},
      {"bad \xC3 byte", "<![CDATA[bad \xEF\xBF\xBD byte]]>"},
  };
  for (const auto& c : cases) EXPECT_EQ(cdata_text(c.captured), c.expected) << c.captured;
}

}  // namespace
}  // namespace runner

namespace runner {
namespace {

// Both helpers pass their input through the same replacement step, so each is tried with control
// characters here.
TEST(XmlText, CharactersXmlCannotHoldBecomeReplacementCharacters) {
  const std::string replacement = "\xEF\xBF\xBD";
  // The literal is broken after \x01 because a hex escape takes as many hex digits as follow, and
  // "b" is one. The length 6 counts a, 0x01, b, 0x1F, tab and carriage return; the last two are
  // allowed and become references.
  EXPECT_EQ(xml_attribute_text(std::string("a\x01"
                                           "b\x1F\t\r",
                                           6)),
            "a" + replacement + "b" + replacement + "&#x9;&#xD;");
  // The explicit length 5 is needed: without it the string would end at the zero byte after "x".
  EXPECT_EQ(cdata_text(std::string("x\0y\x0Bz", 5)), "<![CDATA[x" + replacement + "y" + replacement + "z]]>");
  // The three characters are U+FFFE, U+FFFF and U+FFFD. The first two are replaced, while the
  // third is already the replacement and passes unchanged.
  EXPECT_EQ(cdata_text("\xEF\xBF\xBE\xEF\xBF\xBF\xEF\xBF\xBD"),
            "<![CDATA[" + replacement + replacement + replacement + "]]>");
}

}  // namespace
}  // namespace runner
