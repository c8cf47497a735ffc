// Black-box tests of the report files: the JUnit document and the JSON event
// stream written to files beside the console report, moved into place whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "e2e/run_program.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/temp_dir.h"

namespace {

using e2e::Env;
using e2e::read_file;

const std::string kShowcase = SHOWCASE_PATH;

platform::RunResult run(std::vector<std::string> args, Env env) {
  env.emplace_back("ITEST_UNSTABLE", "1");
  return e2e::run_program(kShowcase, std::move(args), std::move(env));
}

std::vector<std::string> names_in(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Run times differ between two runs.
std::string without_times(const std::string& report) {
  const std::string times = std::regex_replace(report, std::regex(R"(time="[0-9.]+")"), "time=\"T\"");
  return std::regex_replace(times, std::regex(R"("exec_time": [0-9.e-]+)"), "\"exec_time\": T");
}

// "class/name" of every test case in a JUnit document, sorted.
std::vector<std::string> test_case_names(const std::string& document) {
  std::vector<std::string> names;
  const std::regex test_case(R"re(<testcase classname="([^"]*)" name="([^"]*)")re");
  for (auto it = std::sregex_iterator(document.begin(), document.end(), test_case);
       it != std::sregex_iterator(); ++it) {
    names.push_back((*it)[1].str() + "/" + (*it)[2].str());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A serial selection with every kind of result: passes, failures with
// output, an ignored test.
const std::vector<std::string> kSelection = {"--test-threads", "1", "pass::", "fail::", "ignored::plain",
                                             "--show-output"};

std::vector<std::string> with(std::vector<std::string> args, const std::vector<std::string>& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

class ReportFiles : public ::testing::Test {
 protected:
  std::string path(const std::string& name) const { return platform::join_path(dir_.path(), name); }
  platform::TempDir dir_ = std::move(platform::create_temp_dir().value());
};

TEST_F(ReportFiles, HoldTheDocumentsTheFormatsPrintWhileStdoutKeepsItsReport) {
  const auto console = run(kSelection, {});
  const auto junit = run(with(kSelection, {"-Zunstable-options", "--format", "junit"}), {});
  const auto json = run(with(kSelection, {"-Zunstable-options", "--format", "json"}), {});
  for (const std::string setting : {"ITEST_JUNIT_FILE", "XML_OUTPUT_FILE"}) {
    const auto result =
        run(kSelection, {{setting, path("report.xml")}, {"ITEST_JSON_FILE", path("events.jsonl")}});
    EXPECT_EQ(result.exit_code, 101u) << setting;
    EXPECT_EQ(result.stderr_bytes, "") << setting;
    EXPECT_EQ(std::regex_replace(result.stdout_bytes, std::regex(R"(finished in [0-9.]+s)"), ""),
              std::regex_replace(console.stdout_bytes, std::regex(R"(finished in [0-9.]+s)"), ""))
        << setting;
    // The JUnit file holds every test the junit format shows, and the ignored one (its own form: below).
    std::vector<std::string> shown = test_case_names(junit.stdout_bytes);
    shown.push_back("ignored/plain");
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(test_case_names(read_file(path("report.xml"))), shown) << setting;
    EXPECT_EQ(without_times(read_file(path("events.jsonl"))), without_times(json.stdout_bytes)) << setting;
    // Nothing else is left in the folder: the temporary files were renamed.
    EXPECT_EQ(names_in(dir_.path()), (std::vector<std::string>{"events.jsonl", "report.xml"})) << setting;
  }
}

// CI tools take durations, failure reasons, skip reasons and classes from the file.
TEST_F(ReportFiles, TheJunitFileGivesDurationsReasonsAndClasses) {
  const auto result =
      run({"--test-threads", "1", "fail::panic", "fail::message", "ignored::with_message", "sleep::a"},
          {{"ITEST_JUNIT_FILE", path("report.xml")}, {"SHOWCASE_SLEEP_A", "300"}});
  EXPECT_EQ(result.exit_code, 101u);
  const std::string document = read_file(path("report.xml"));
  const std::vector<std::string> pieces = {
      // Named after the program, so that the files of several programs stay apart.
      R"(<testsuite name="showcase" package="showcase" id="0" errors="0" failures="2" tests="4" skipped="1" )"
      R"(time="[0-9]+\.[0-9]{3}" )"
      R"(timestamp="[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}" hostname="[^"]+">)",
      // The panic's message is the failure's message; the whole report is its text.
      R"(<testcase classname="fail" name="panic" time="[0-9]+\.[0-9]{3}"><failure message="the check failed" )"
      R"(type="assert">thread 'fail::panic' \([0-9]+\) panicked at e2e[\\/]fixtures[\\/]showcase\.cpp:[0-9]+:[0-9]+:&#xA;)"
      R"re(the check failed(&#xA;note: [^<]*)?</failure>)re"
      R"(<system-out><!\[CDATA\[about to fail\]\]>)",
      R"(<testcase classname="fail" name="message" time="[0-9]+\.[0-9]{3}"><failure message="returned a failure" )"
      R"(type="assert">Error: returned a failure</failure><system-out><!\[CDATA\[Error: returned a failure)",
      R"(<testcase classname="ignored" name="with_message" time="0\.000"><skipped message="needs &quot;network&quot;"/></testcase>)",
      // Slept 300 ms: a real duration, in seconds with milliseconds (more on a busy machine).
      R"re(<testcase classname="sleep" name="a" time="(0\.(2[5-9]|[3-9][0-9])|[1-9][0-9]*\.[0-9]{2})[0-9]"/>)re",
  };
  for (const std::string& piece : pieces) {
    EXPECT_TRUE(std::regex_search(document, std::regex(piece))) << piece << "\n" << document;
  }
  EXPECT_TRUE(document.ends_with("</testsuite></testsuites>\n")) << document;
  EXPECT_EQ(std::count(document.begin(), document.end(), '\n'), 1) << document;
}

TEST_F(ReportFiles, TheJunitFileTakesItsSuiteNameFromTheSetting) {
  const auto result =
      run({"pass::plain"}, {{"ITEST_JUNIT_FILE", path("report.xml")}, {"ITEST_SUITE_NAME", "cli & tools"}});
  EXPECT_EQ(result.exit_code, 0u);
  const std::string document = read_file(path("report.xml"));
  EXPECT_NE(document.find(R"(<testsuite name="cli &amp; tools" package="cli &amp; tools" id="0" )"),
            std::string::npos)
      << document;
}

// The page's content is checked in a browser; here: it is written like the
// other files, leaves the console report alone, and a listing writes none.
TEST_F(ReportFiles, HtmlPageIsWrittenBesideTheOthers) {
  const auto console = run(kSelection, {});
  const auto result =
      run(kSelection, {{"ITEST_HTML_FILE", path("run.html")}, {"ITEST_JSON_FILE", path("e.jsonl")}});
  EXPECT_EQ(result.exit_code, 101u);
  EXPECT_EQ(result.stderr_bytes, "");
  EXPECT_EQ(std::regex_replace(result.stdout_bytes, std::regex(R"(finished in [0-9.]+s)"), ""),
            std::regex_replace(console.stdout_bytes, std::regex(R"(finished in [0-9.]+s)"), ""));
  const std::string page = read_file(path("run.html"));
  EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u);
  EXPECT_TRUE(page.ends_with("</html>\n"));
  EXPECT_EQ(names_in(dir_.path()), (std::vector<std::string>{"e.jsonl", "run.html"}));

  const auto listing = run({"--list"}, {{"ITEST_HTML_FILE", path("list.html")}});
  EXPECT_EQ(listing.exit_code, 0u);
  EXPECT_EQ(names_in(dir_.path()), (std::vector<std::string>{"e.jsonl", "run.html"}));
}

TEST_F(ReportFiles, ReplaceAnEarlierFile) {
  ASSERT_TRUE(
      platform::write_file(path("report.xml"), "an earlier, much longer document that must go\n").ok());
  EXPECT_EQ(run({"pass::plain"}, {{"ITEST_JUNIT_FILE", path("report.xml")}}).exit_code, 0u);
  const std::string document = read_file(path("report.xml"));
  EXPECT_EQ(document.rfind("<?xml", 0), 0u) << document;
  EXPECT_EQ(document.find("earlier"), std::string::npos) << document;
}

TEST_F(ReportFiles, AnUnwritablePathStopsTheProgramBeforeAnyTestStarts) {
  ASSERT_TRUE(platform::create_dir_all(path("a_folder")).ok());
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"ITEST_JUNIT_FILE", path("missing_folder") + "/report.xml"},
      {"ITEST_JSON_FILE", path("a_folder")},
      {"XML_OUTPUT_FILE", ""},
      {"ITEST_HTML_FILE", path("missing_folder") + "/report.html"},
  };
  for (const auto& [setting, value] : cases) {
    const auto result = run({"pass::"}, {{setting, value}});
    EXPECT_EQ(result.exit_code, 101u) << setting;
    EXPECT_EQ(result.stdout_bytes, "") << setting;  // no test started
    EXPECT_EQ(result.stderr_bytes.rfind("error: ", 0), 0u) << result.stderr_bytes;
    EXPECT_EQ(std::count(result.stderr_bytes.begin(), result.stderr_bytes.end(), '\n'), 1)
        << result.stderr_bytes;
    EXPECT_NE(result.stderr_bytes.find(setting), std::string::npos) << result.stderr_bytes;
    EXPECT_NE(result.stderr_bytes.find("\"" + value + "\""), std::string::npos) << result.stderr_bytes;
  }
  EXPECT_EQ(names_in(dir_.path()), (std::vector<std::string>{"a_folder"}));
}

// Both are read once the report files are open: a fatal runner error (the thread-count setting)
// and an error line (the isolation setting).
TEST_F(ReportFiles, ARunThatEndsWithAFatalErrorOrAnErrorLineLeavesNoFile) {
  for (const auto& [setting, value] :
       {std::pair{"ITEST_TEST_THREADS", "0"}, std::pair{"ITEST_ISOLATION", "bogus"}}) {
    const auto result = run({"pass::"}, {{"ITEST_JUNIT_FILE", path("report.xml")},
                                         {"ITEST_HTML_FILE", path("report.html")},
                                         {setting, value}});
    EXPECT_EQ(result.exit_code, 101u) << setting;
    EXPECT_TRUE(names_in(dir_.path()).empty()) << setting;
  }
}

}  // namespace
