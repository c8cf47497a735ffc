// The time of each test case in a JUnit report of an earlier run: ours or any
// tool's that gives its cases a `time` attribute. CI systems keep such files
// as artifacts, so shards on different machines can share them.
#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "runner/core/run_options.h"

namespace runner {

// The seconds of every `<testcase>` with a `time`, under two names: the class
// and case name joined by "::", which is how our reports split a test's name,
// and the case name alone where it is unique in the file (a test with no
// module path, or an integration test). A later case of the same name wins.
// A text that is no JUnit document, or breaks off inside a tag, gives the
// reason as a string.
std::variant<RecordedSeconds, std::string> read_junit_timings(std::string_view document);

}  // namespace runner
