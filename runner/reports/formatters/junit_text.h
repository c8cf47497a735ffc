// Names and text as the JUnit document writes them.
#pragma once

#include <string>
#include <string_view>

#include "runner/core/descriptor.h"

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

// Both texts are read as UTF-8 first: invalid sequences, and the characters
// XML 1.0 cannot hold at all (C0 controls but tab, line feed and carriage
// return; U+FFFE, U+FFFF), become U+FFFD.

// The text for a double-quoted attribute value: "&", "<", the double quote and the line feed
// escaped. The line feed becomes "&#xA;" so the document stays on one line.
std::string xml_attribute_text(std::string_view text);

// Captured output as character data: read as UTF-8, wrapped in CDATA sections
// that "]]>" and "<?" cannot end, with every line feed written as "&#xA;"
// between sections ("a\nb" -> "<![CDATA[a]]>&#xA;<![CDATA[b]]>").
std::string cdata_text(std::string_view captured);

}  // namespace runner
