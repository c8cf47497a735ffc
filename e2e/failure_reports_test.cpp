// Black-box tests of how a failure shows its values: each whole report of a
// failing test byte for byte against its file in e2e/expected/failure_reports/.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "e2e/run_program.h"
#include "runner/golden_files.h"

namespace {

// Run times vary, Windows writes source paths with backslashes, and the
// fixture's line numbers move whenever it is edited.
std::string without_times_and_positions(const std::string& report) {
  const std::string timeless =
      std::regex_replace(report, std::regex(R"(finished in \d+\.\d\ds)"), "finished in <time>");
  return std::regex_replace(timeless,
                            std::regex(R"([^ \n]*e2e[\\/]fixtures[\\/]failure_reports\.cpp:\d+:\d+)"),
                            "e2e/fixtures/failure_reports.cpp:<line>:<col>");
}

TEST(FailureReports, ShowEachKindOfValueAsItsExpectedFileHasIt) {
  for (const char* kind : {"matcher", "aggregate", "enumeration", "long_text"}) {
    const auto run = e2e::run_program(FAILURE_REPORTS_PATH, {"--exact", std::string("reports::") + kind});
    EXPECT_EQ(run.exit_code, 101u) << kind;
    golden_files::expect_matches(without_times_and_positions(run.stdout_bytes),
                                 std::string("e2e/expected/failure_reports/") + kind + ".txt");
  }
}

}  // namespace
