/*
 * Feeds whole reports to read_junit_timings as text and checks both outcomes of its variant: the
 * map of seconds, compared in full so that an extra entry fails too, and the reason string,
 * compared word for word. The first test packs many accepted forms of markup into one report; the
 * second runs a table of refused documents.
 */
#include "runner/selection/junit_timings.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>

namespace runner {
namespace {

TEST(JunitTimings, TakesEachCasesTimeUnderTheNamesATestCanHave) {
  // Tags inside the CDATA section and the comment must give no entry, so neither x::y nor
  // commented is expected. A missing time, or one such as "soon", drops its case but not the
  // report. The last name writes its two colons as character references, one hexadecimal and one
  // decimal, and must come out as spread::lines.
  const std::string document = R"(<?xml version="1.0" encoding="UTF-8"?>
<testsuites><testsuite name="prog" tests="6">
<testcase classname="net::http" name="get" time="1.250"><system-out><![CDATA[<testcase classname="x" name="y" time="9"/>]]></system-out></testcase>
<testcase classname="main" name="plain" time="0.5"/>
<testcase classname='integration' name='db::migrate &amp; seed' time='3'></testcase>
<!-- <testcase name="commented" time="1"/> -->
<testcase classname="a" name="twice" time="1"/><testcase classname="b" name="twice" time="2"/>
<testcase classname="c" name="no_time"/>
<testcase classname="c" name="bad_time" time="soon"/>
<testcase
  name="spread&#x3A;&#58;lines" time="0.25" classname="d"/>
</testsuite></testsuites>)";
  const auto read = read_junit_timings(document);
  ASSERT_TRUE(std::holds_alternative<RecordedSeconds>(read)) << std::get<std::string>(read);
  const RecordedSeconds expected = {
      {"net::http::get", 1.25},
      {"get", 1.25},
      {"main::plain", 0.5},
      {"plain", 0.5},
      {"integration::db::migrate & seed", 3},
      {"db::migrate & seed", 3},
      {"a::twice", 1},
      {"b::twice", 2},  // "twice" alone is not unique
      {"d::spread::lines", 0.25},
      {"spread::lines", 0.25},
  };
  EXPECT_EQ(std::get<RecordedSeconds>(read), expected);
}

TEST(JunitTimings, ADocumentThatIsNoReportOrBreaksOffIsRefused) {
  struct Case {
    const char* document;
    const char* reason;
  };
  const Case cases[] = {
      {"", "it is no JUnit report: it has no <testsuite> element"},
      {"\x89PNG\r\n\x1a\n", "it is no JUnit report: it has no <testsuite> element"},
      {R"(<testsuite><testcase name="a" time="1)", "it has a broken or unfinished <testcase> tag"},
      {R"(<testsuite><testcase name="a" time=1/>)", "it has a broken or unfinished <testcase> tag"},
      {R"(<testsuite><testcase name="a"><system-out><![CDATA[text)",
       "it breaks off inside a CDATA section or comment"},
  };
  for (const Case& c : cases) {
    const auto read = read_junit_timings(c.document);
    ASSERT_TRUE(std::holds_alternative<std::string>(read)) << c.document;
    EXPECT_EQ(std::get<std::string>(read), c.reason) << c.document;
  }
}

}  // namespace
}  // namespace runner
