// Names and text as the JUnit document writes them.
#pragma once

#include <string>
#include <string_view>

#include "runner/core/descriptor.h"
#include "runner/core/events.h"

namespace runner {

// Class name for unit tests whose name has no module path: the test
// program's root module.
inline constexpr std::string_view kRootModuleClassName = "main";

struct JunitCaseName {
  std::string class_name;
  std::string test_name;
};

// The class and test name of a test case, from the test's name and kind.
JunitCaseName junit_case_name(std::string_view name, TestKind kind);

// The class and test name in report files, which CI tools group by class: a
// name with a module path is split at its last "::" whatever its kind
// ("net::http::get" gives "net::http" and "get"), skipping those inside
// "[...]" and "<...>" ("t::each[a::b]" gives "t" and "each[a::b]"); a
// doctest, or a name without such a "::", is named as junit_case_name()
// names it (a unit test's class then being "main").
JunitCaseName junit_file_case_name(std::string_view name, TestKind kind);

// Both texts are read as UTF-8 first: invalid sequences, and the characters
// XML 1.0 cannot hold at all (C0 controls but tab, line feed and carriage
// return; U+FFFE, U+FFFF), become U+FFFD.

// The text for a double-quoted attribute value or an element's text: "&", "<", the double quote,
// the line feed and the ">" of "]]>" escaped. The line feed becomes "&#xA;" so the document stays
// on one line.
std::string xml_attribute_text(std::string_view text);

// Captured output as character data: read as UTF-8, wrapped in CDATA sections
// that "]]>" and "<?" cannot end, with every line feed written as "&#xA;"
// between sections ("a\nb" -> "<![CDATA[a]]>&#xA;<![CDATA[b]]>").
std::string cdata_text(std::string_view captured);

// `<testcase classname="{class}" name="{test}" time="{time}"`, still open.
std::string test_case_start(std::string_view class_name, std::string_view test_name, std::string_view time);

// The element for a failure of an attempt before the one that passed, the
// way rerun-aware JUnit readers (Jenkins, Maven Surefire) take it.
std::string flaky_failure_element(const FailedAttempt& failure);

}  // namespace runner
