// Feeds the reports of a scripted run to the tools that consume them: a JSON
// parser and an XML schema validator, through scripts/check-reports.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "runner/reports/formatters/json.h"
#include "runner/reports/formatters/junit.h"
#include "runner/reports/formatters/machine_report_test_support.h"

namespace runner {
namespace {

using namespace std::chrono_literals;
using testing::RecordingStream;
using testing::test_named;

// The parts are joined as adjacent literals, so ITEST_SOURCE_DIR must be defined by the build as a
// quoted string.
const std::string kSchema = ITEST_SOURCE_DIR "/e2e/testdata/junit-10.xsd";

// A run with every outcome and the awkward texts: quotes, markup, line
// feeds, CDATA terminators and invalid UTF-8. (Control characters other than
// tab, line feed and carriage return are written unchanged and so cannot
// appear in a document that XML 1.0 tools accept.)
void report_scripted_run(ReportFormatter& report) {
  const RunSummary before;
  RunSummary summary;
  // Sends one test through the report and counts it in the summary by its outcome. An ASSERT that
  // fails in here leaves only the lambda: the calls after it still run, and the test in question
  // is missing from the counts.
  const auto finish = [&](const TestDescriptor& test, const TestOutcome& outcome, std::string_view captured) {
    ASSERT_FALSE(report.test_started(test));
    ASSERT_FALSE(report.test_finished(test, outcome, 52300us, captured, before));
    ++summary.total;
    switch (outcome.kind) {
      case TestOutcome::Kind::Ok: ++summary.passed; break;
      case TestOutcome::Kind::Ignored: ++summary.ignored; break;
      case TestOutcome::Kind::Measured: ++summary.measured; break;
      // Takes the plain failure, the failure with a message and the test over its critical time
      // alike.
      default: ++summary.failed;
    }
  };
  ASSERT_FALSE(report.run_started(8, 77));
  finish(test_named("stdin_body_accepted"), TestOutcome::ok(), "out <?x?>\n");
  // The output opens with a CDATA terminator and later holds a whole CDATA section of its own. In
  // \xC3\x28 the first byte announces a two-byte sequence that the second, a plain "(", does not
  // continue, so it is invalid UTF-8.
  finish(test_named("mod::\"quoted\" & <tag>", TestKind::Unit), TestOutcome::failed(),
         "]]>\n\n<![CDATA[x]]> bad \xC3\x28 byte\t\r\n");
  // Here the awkward text is in the message, with a line feed and quotes, while the captured
  // output is empty.
  finish(test_named("lib.cpp - item (line 2)", TestKind::Doctest),
         TestOutcome::failed_with_message("first\nsecond \"q\" & <"), "");
  finish(test_named("slow"), TestOutcome::over_critical_time(), "x");
  finish(test_named("skipped\\path/gr\xC3\xBC\xC3\x9F", TestKind::Unknown), TestOutcome::ignored(), "");
  // A sum of 1e9 beside a minimum of 0.0523 makes the reports write both a very large and a
  // fractional number.
  finish(test_named("bench", TestKind::Unit),
         TestOutcome::measured({SampleSummary{.sum = 1e9, .min = 0.0523, .max = 7, .median = 2.5}, 3, {}}),
         "");
  summary.suite_time = 2500ms;
  ASSERT_FALSE(report.run_finished(summary));
}

// Saves reports as files and runs the checking script on them; the tests judge a report only by
// whether the script accepts it.
class ReportConsumers : public ::testing::Test {
 protected:
  // Files stay in the build tree after the test, where a refused report can be looked at. Saving
  // under a used name replaces the old file, as happens on the second pass of the scripted run.
  std::string save(const std::string& name, const std::string& text) {
    const std::filesystem::path dir = std::filesystem::path(ITEST_BINARY_DIR) / "report_consumers";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / name).string();
    // Binary mode keeps the bytes exactly as the report wrote them. The stream is a temporary,
    // closed at the end of this statement, so the file is complete before its path is returned.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  // True when scripts/check-reports accepts the files.
  bool accepted(const std::string& arguments) {
    // The single quotes keep a path with spaces in one piece; callers quote the file names in
    // their arguments the same way.
    const std::string command =
        "'" ITEST_SOURCE_DIR "/scripts/check-reports' --schema '" + kSchema + "' " + arguments;
    // A script that cannot be started also gives a nonzero status and so counts as a refusal.
    return std::system(command.c_str()) == 0;
  }
};

TEST_F(ReportConsumers, ScriptedRunIsReadByJsonAndXmlTools) {
  // Stops early with the path in the message, so a missing schema is not mistaken for a bad
  // report.
  ASSERT_TRUE(std::filesystem::exists(kSchema)) << kSchema;
  // Captured output of passing tests appears only with show_output, so both settings are needed to
  // bring the markup in "out <?x?>" before the tools.
  for (const bool show_output : {false, true}) {
    RecordingStream json_out;
    JsonFormatter json(json_out, show_output);
    report_scripted_run(json);
    RecordingStream junit_out;
    JunitFormatter junit(junit_out, show_output);
    report_scripted_run(junit);

    // A listing is a document of its own, so it gets a fresh stream and formatter. The name has
    // quotes and a backslash, which JSON strings must escape.
    RecordingStream listing_out;
    JsonFormatter listing(listing_out, show_output);
    ASSERT_FALSE(listing.listing_started());
    ASSERT_FALSE(listing.test_listed(test_named("a \"b\"\\c"), "test"));
    ASSERT_FALSE(listing.listing_finished(ListingSummary{.tests = 1, .benchmarks = 0, .ignored = 0}));

    EXPECT_TRUE(accepted("--json '" + save("run.jsonl", json_out.text()) + "' --json '" +
                         save("listing.jsonl", listing_out.text()) + "' --junit '" +
                         save("run.xml", junit_out.text()) + "'"))
        << "show_output " << show_output;
  }
}

// The checks themselves must catch broken reports.
TEST_F(ReportConsumers, BrokenReportsAreRefused) {
  // The pieces make up the smallest run: one test announced, one result and one passed. Each
  // broken report below changes a single thing in it.
  const std::string start = "{ \"type\": \"suite\", \"event\": \"started\", \"test_count\": 1 }\n";
  const std::string end =
      "{ \"type\": \"suite\", \"event\": \"ok\", \"passed\": 1, \"failed\": 0, \"ignored\": 0, \"measured\": "
      "0, "
      "\"filtered_out\": 0 }\n";
  const std::string result = "{ \"type\": \"test\", \"name\": \"t\", \"event\": \"ok\" }\n";
  // The accepted report gives the refusals their meaning: accepted() would also be false if the
  // script did not run at all.
  EXPECT_TRUE(accepted("--json '" + save("good.jsonl", start + result + end) + "'"));
  // The C++ escape puts a real tab into the name, and JSON does not allow a raw control character
  // inside a string.
  EXPECT_FALSE(accepted(
      "--json '" +
      save("unescaped.jsonl", start + "{ \"type\": \"test\", \"name\": \"a\tb\" }\n" + result + end) + "'"));
  // Each line is valid JSON, but the run announces one test and has no result for it, so only a
  // check across lines can catch it.
  EXPECT_FALSE(accepted("--json '" + save("missing.jsonl", start + end) + "'"));

  // The header claims tests="1", which the bodies below either keep or break.
  const std::string head =
      R"(<?xml version="1.0" encoding="UTF-8"?><testsuites><testsuite name="test" package="test" id="0" )"
      R"(errors="0" failures="0" tests="1" skipped="0" >)";
  const std::string tail = "<system-out/><system-err/></testsuite></testsuites>\n";
  EXPECT_TRUE(accepted("--junit '" + save("good.xml", head + R"(<testcase name="t"/>)" + tail) + "'"));
  // Differs from the accepted document only in the missing name attribute.
  EXPECT_FALSE(accepted("--junit '" + save("invalid.xml", head + R"(<testcase/>)" + tail) + "'"));
  // No test case follows although the header counts one, as if a result had been lost.
  EXPECT_FALSE(accepted("--junit '" + save("dropped.xml", head + tail) + "'"));
  // A line feed between elements is well-formed XML, so this refusal rests on the rule that the
  // document stays on one line.
  EXPECT_FALSE(
      accepted("--junit '" + save("two_lines.xml", head + "\n" + R"(<testcase name="t"/>)" + tail) + "'"));
}

}  // namespace
}  // namespace runner
