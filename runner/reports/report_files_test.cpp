/*
 * Tests the life of report files on real files in a temporary folder. One test leads two reports
 * from opening through the completion a dying process uses, then checks that the normal finish has
 * nothing left to do. The other checks that settings which clash over one file give the exact
 * error text and open nothing.
 */
#include "runner/reports/report_files.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <optional>

#include "platform/files.h"
#include "platform/temp_dir.h"
#include "runner/test_support.h"

namespace runner {
namespace {

// Gives an empty string when the file cannot be opened, so a missing report fails the searches for
// its closing text.
std::string read_file(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

using testing_support::environment_of;

TEST(CompleteOpenReportFiles, EndsEveryOpenDocumentAndMovesItIntoPlace) {
  auto dir = platform::create_temp_dir();
  ASSERT_TRUE(dir.ok());
  const std::string junit = platform::join_path(dir.value().path(), "r.xml");
  const std::string json = platform::join_path(dir.value().path(), "r.jsonl");
  RunReportFiles opened(environment_of({{"ITEST_JUNIT_FILE", junit}, {"ITEST_JSON_FILE", json}}), false);
  ASSERT_EQ(opened.error(), "");
  ASSERT_EQ(opened.formatters().size(), 2u);
  // An IoError is true when it holds an error, so ASSERT_FALSE means the write succeeded.
  for (ReportFormatter* report : opened.formatters()) ASSERT_FALSE(report->run_started(1, std::nullopt));
  EXPECT_FALSE(platform::path_exists(junit));  // still under the temporary name

  int closed = 0;
  // Stands in for the closing function of a dying process: it counts its calls and ends each
  // document with run_finished.
  const auto close_document = [&](ReportFormatter& report) {
    ++closed;
    RunSummary summary;
    summary.total = 1;
    (void)report.run_finished(summary);
  };
  complete_open_report_files(close_document);
  EXPECT_EQ(closed, 2);
  // The closing tag is found under the final path only if the document was ended before the file
  // was moved.
  EXPECT_NE(read_file(junit).find("</testsuites>"), std::string::npos);
  EXPECT_NE(read_file(json).find("\"type\": \"suite\", \"event\": \"ok\""), std::string::npos)
      << read_file(json);

  // Nothing is open any more: a second call and the normal completion do nothing.
  complete_open_report_files(close_document);
  EXPECT_EQ(closed, 2);
  EXPECT_EQ(opened.finish(), "");
}

// One document would silently replace the other; other spellings of a path are the same file.
TEST(OpenReportFiles, TwoReportsInOneFileAreAnErrorBeforeAnyIsCreated) {
  auto dir = platform::create_temp_dir();
  ASSERT_TRUE(dir.ok());
  const std::string file = platform::join_path(dir.value().path(), "r.xml");
  // Puts a "." folder in the middle, so the text differs from `file` while the file reached is the
  // same.
  const std::string respelled = platform::join_path(platform::join_path(dir.value().path(), "."), "r.xml");
  const struct {
    std::map<std::string, std::string> settings;
    std::optional<std::string> log_path;
    // The settings are checked in the order of kReportFileSettings, so the later one there is
    // blamed and its own spelling quoted. In the second case that is XML_OUTPUT_FILE with `file`,
    // though ITEST_JUNIT_FILE holds the other spelling.
    std::string error;
  } cases[] = {
      {{{"ITEST_JUNIT_FILE", file}, {"ITEST_JSON_FILE", file}},
       std::nullopt,
       "ITEST_JSON_FILE names the file that ITEST_JUNIT_FILE also names (\"" + file +
           "\"); give each report a file of its own"},
      {{{"XML_OUTPUT_FILE", file}, {"ITEST_JUNIT_FILE", respelled}},
       std::nullopt,
       "XML_OUTPUT_FILE names the file that ITEST_JUNIT_FILE also names (\"" + file +
           "\"); give each report a file of its own"},
      {{{"ITEST_JSON_FILE", file}},
       respelled,
       "ITEST_JSON_FILE names the file that --logfile also names (\"" + file +
           "\"); give each report a file of its own"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    const RunReportFiles opened(environment_of(c.settings), false, c.log_path);
    EXPECT_EQ(opened.error(), c.error);
    EXPECT_TRUE(opened.formatters().empty());
    EXPECT_FALSE(platform::path_exists(file));
  }
}

}  // namespace
}  // namespace runner
