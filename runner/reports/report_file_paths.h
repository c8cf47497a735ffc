// The settings that name report files, and the check that no two of them name one file.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "runner/core/settings.h"

namespace runner {

// In the order the files are opened: a JUnit document each for ITEST_JUNIT_FILE and the test
// engine's (Bazel's) XML_OUTPUT_FILE, the JSON event stream, the HTML page.
inline constexpr std::string_view kReportFileSettings[] = {setting::kJunitFile, "XML_OUTPUT_FILE",
                                                           setting::kJsonFile, setting::kHtmlFile};

// The text of an `error:` line when two of the report settings, or one of them and the
// --logfile file (`log_path`), name one file, else "". Files are compared by identity (see
// platform::file_identity): a link to the folder or another spelling reaches the same file.
std::string shared_report_file(const Environment& env, const std::optional<std::string>& log_path);

}  // namespace runner
