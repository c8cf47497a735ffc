/*
 * Drives the HTML formatter through a whole run in memory and checks the history document and
 * content policy of the page it writes. Each test fills an HtmlHistory with earlier results,
 * passes it to page_with, which reports the tests as consecutive 2 ms steps, and cuts the history
 * JSON out of the page with history_data. Expectations are exact fragments of that JSON, so they
 * also pin member order, number formatting and escaping. Past results last 1 ms and current ones 2
 * ms, which is why the strips show 1000 for an earlier run and 2000 for this one, in microseconds.
 */
#include "runner/reports/formatters/html_history.h"

#include <gtest/gtest.h>

#include "runner/reports/formatters/content_hash.h"
#include "runner/reports/formatters/html.h"
#include "runner/reports/formatters/html_assets.h"
#include "runner/reports/formatters/machine_report_test_support.h"

namespace runner {
namespace {

using namespace std::chrono_literals;
using testing::RecordingStream;
using testing::test_named;

// A run of `tests`, each with its outcome, reported after `earlier` runs; the whole page.
struct Reported {
  std::string name;
  TestOutcome outcome;
};

// Calls the formatter in the order of a real run: start, then a start and finish for each test,
// then the end. The text is read only after run_finished, so it includes what is written at the
// end of the page. A null history gives the page without any history parts.
std::string page_with(std::shared_ptr<HtmlHistory> history, const std::vector<Reported>& tests) {
  RecordingStream out;
  HtmlRunFacts facts;
  // The history has to be in the facts before the formatter is built, as the formatter takes the
  // facts over in its constructor.
  facts.history = std::move(history);
  Duration now{0};
  HtmlFormatter report(out, false, std::move(facts));
  EXPECT_FALSE(report.run_started(tests.size(), std::nullopt));
  for (const Reported& test : tests) {
    const TestDescriptor descriptor = test_named(test.name);
    (void)report.test_started(descriptor);
    // A copy, because the tests are const and the timing is filled in here: the first test starts
    // at 0, the second at 2 ms, the third at 4 ms.
    TestOutcome outcome = test.outcome;
    outcome.timing = TestTiming{now, 2ms};
    now += 2ms;
    (void)report.test_finished(descriptor, outcome, std::nullopt, "", RunSummary{});
  }
  EXPECT_FALSE(report.run_finished(RunSummary{}));
  return out.text();
}

// The document of the page's history element.
std::string history_data(const std::string& page) {
  // Has to match the tag written by html_page_after_data character for character; otherwise every
  // page looks as if it had no history.
  const std::string open = "<script type=\"application/json\" id=\"history-data\">";
  const std::size_t start = page.find(open);
  // Absence is reported as an empty string, which the last test relies on for a page without
  // history.
  if (start == std::string::npos) return {};
  // The end position counts from the start of the page, so both the tag's position and its length
  // are taken off to get the length of the document. The text stops at the first closing script
  // tag, even one that came from a name or label.
  return page.substr(start + open.size(), page.find("</script>", start) - start - open.size());
}

// The run is an index into run_labels, where 0 is the newest run, so a result gets its label
// through that position.
HtmlPastResult past(std::size_t run, TestOutcome::Kind outcome) {
  return {run, outcome, Duration(1ms)};
}

constexpr auto kPassed = TestOutcome::Kind::Ok;
constexpr auto kFailed = TestOutcome::Kind::Failed;
constexpr auto kTimedOut = TestOutcome::Kind::TimedOut;

// Runs newest first: v1, none, v2, v1, v1; this run is labelled v1.
TEST(HtmlHistory, StripsEndWithThisRunAndTheFlakyListCountsEachLabelApart) {
  // Under v1, flip has runs 0, 3 and 4 with one pass and two failures, and this run adds a third
  // failure: 3 of 4. A timeout counts as a failure, while the ignored result of this run counts as
  // no run, which leaves timeouts at 1 of 2. The two cases with a failure under another label or
  // under none are not flaky, because no single label has both a pass and a failure.
  auto history = std::make_shared<HtmlHistory>();
  history->label = "v1";
  history->run_labels = {"v1", std::nullopt, "v2", "v1", "v1"};
  const struct {
    std::string name;
    std::vector<HtmlPastResult> earlier;  // newest first
    TestOutcome now;
  } cases[] = {
      {"flip", {past(0, kPassed), past(3, kFailed), past(4, kFailed)}, TestOutcome::failed()},  // 3 of 4
      {"rare", {past(0, kFailed), past(3, kPassed), past(4, kPassed)}, TestOutcome::ok()},      // 1 of 4
      {"busy", {past(0, kFailed), past(3, kPassed), past(4, kFailed)}, TestOutcome::ok()},      // 2 of 4
      {"timeouts", {past(0, kTimedOut), past(3, kPassed)}, TestOutcome::ignored()},             // 1 of 2
      {"unlabelled failure", {past(0, kPassed), past(1, kFailed)}, TestOutcome::ok()},          // none
      {"failed under v2 only", {past(0, kPassed), past(2, kFailed)}, TestOutcome::ok()},        // none
      {"no earlier run", {}, TestOutcome::failed()},                                            // none
  };
  std::vector<Reported> tests;
  for (const auto& c : cases) {
    // Results are keyed by test name, the same name that is reported below, which is how a strip
    // finds its past.
    history->earlier[c.name] = c.earlier;
    tests.push_back({c.name, c.now});
  }
  const std::string data = history_data(page_with(history, tests));
  // The strips run oldest to newest while the input is newest first: flip has p, f, f, which turns
  // into f, f, p, and this run's f gives ffpf. An ignored test has a dash for its time, and a test
  // without a past still gets a strip of one letter. The list is in pieces so that a mismatch
  // prints only the piece that is missing.
  for (const std::string_view expected : {
           R"("tests":["ffpf 1000 1000 1000 2000","ppfp 1000 1000 1000 2000",)",
           R"("pti 1000 1000 -","fpp 1000 1000 2000",)",
           R"("f 2000"],"flaky_count":4,)",
           // most flaky first; at the same share, the one with more runs
           R"("flaky":[{"i":0,"n":"flip","label":"v1","failed":3,"runs":4},)"
           R"({"i":2,"n":"busy","label":"v1","failed":2,"runs":4},)"
           R"({"i":3,"n":"timeouts","label":"v1","failed":1,"runs":2},)"
           R"({"i":1,"n":"rare","label":"v1","failed":1,"runs":4}]})",
       }) {
    EXPECT_NE(data.find(expected), std::string::npos) << expected << "\n" << data;
  }
}

// A page of many flaky tests lists the fifty most flaky and counts them all.
TEST(HtmlHistory, ListsTheMostFlakyAndCountsTheRest) {
  auto history = std::make_shared<HtmlHistory>();
  history->label = "v1";
  history->run_labels = {"v1"};
  std::vector<Reported> tests;
  // Every test has one failure and one pass, so all sixty tie at 1 of 2 with two runs each, and
  // the expected list keeps them in the order of the run.
  for (int i = 0; i < 60; ++i) {
    const std::string name = "t" + std::to_string(i);
    history->earlier[name] = {past(0, kFailed)};
    tests.push_back({name, TestOutcome::ok()});
  }
  const std::string data = history_data(page_with(history, tests));
  // The count covers all sixty although the list is shorter.
  EXPECT_NE(data.find(R"("flaky_count":60,"flaky":[{"i":0,)"), std::string::npos) << data;
  // The closing brackets right after index 49 show that the list ends with the fiftieth entry.
  EXPECT_NE(data.find(R"({"i":49,"n":"t49","label":"v1","failed":1,"runs":2}]})"), std::string::npos) << data;
}

// Each benchmark with the verdict the comparison gives for its samples now.
TEST(HtmlHistory, BenchmarksCarryTheirVerdictAgainstTheBaseline) {
  auto history = std::make_shared<HtmlHistory>();
  history->baseline_described = "the newest run labelled `base`";
  std::vector<std::vector<double>> asked;
  // The callback records the samples it is given as copies, since a span does not own what it
  // points to. The vector is captured by reference and outlives the call to page_with that uses
  // it.
  history->compare_bench = [&asked](std::string_view name, std::span<const double> now) {
    asked.emplace_back(now.begin(), now.end());
    // One answer has a baseline median and one has none, which covers both shapes of an entry.
    return name == "steady" ? HtmlBenchVerdict{"faster", 11.0, 0.5, 0.002}
                            : HtmlBenchVerdict{"not measured there", std::nullopt, 1, 1};
  };
  // The samples are the median and the median plus one, so 5.5 is asked about as 5.5 and 6.5,
  // which tells the samples apart from the summary's median.
  const auto measured = [](double median) {
    return TestOutcome::measured({SampleSummary{0, 0, 0, median}, 0, {median, median + 1}});
  };
  const std::string data = history_data(
      page_with(history, {{"steady", measured(5.5)}, {"passing", TestOutcome::ok()}, {"new", measured(7)}}));
  // Only the two benchmarks are compared, in the order of the run; the passing test between them
  // is not asked about.
  EXPECT_EQ(asked, (std::vector<std::vector<double>>{{5.5, 6.5}, {7, 8}}));
  // The index is the position among all tests, so the second benchmark has 2, not 1. Without a
  // baseline median the base, ratio and p members are left out, even though the callback returned
  // 1 for the last two.
  const std::string expected =
      R"("baseline":"the newest run labelled `base`","bench":[)"
      R"({"i":0,"n":"steady","now":5.5,"base":11,"ratio":0.5,"p":0.002,"v":"faster"},)"
      R"({"i":2,"n":"new","now":7,"v":"not measured there"}]})";
  EXPECT_NE(data.find(expected), std::string::npos) << expected << "\n" << data;
}

// Names and labels from the history cannot end the element or open markup; the page's policy
// names the history's own style and script, which a page without the history does not carry.
TEST(HtmlHistory, StaysInertAndIsAllowedByThePolicyOnlyWhenPresent) {
  // Holds a closing script tag, an ampersand and the three UTF-8 bytes of U+2028, and is used
  // below as the label, as a run's label and as a test name, so each of these ways into the
  // document is covered.
  const std::string hostile = "</script><script>window.pwned=1</script>&\xE2\x80\xA8";
  auto history = std::make_shared<HtmlHistory>();
  history->label = hostile;
  history->run_labels = {hostile};
  history->earlier[hostile] = {past(0, kPassed)};
  const std::string page = page_with(history, {{hostile, TestOutcome::failed()}});
  const std::string data = history_data(page);
  // Without this the loop below would pass on an empty document, as nothing forbidden can be found
  // in one.
  ASSERT_FALSE(data.empty());
  for (const std::string_view forbidden : {"<", ">", "&", "\xE2\x80\xA8"}) {
    EXPECT_EQ(data.find(forbidden), std::string::npos) << forbidden << "\n" << data;
  }
  // The full label is needed besides the loop: an unescaped closing tag would make history_data
  // stop just before it, and the shortened text would hold none of the forbidden characters.
  EXPECT_NE(
      data.find(
          R"("label":"\u003c/script\u003e\u003cscript\u003ewindow.pwned=1\u003c/script\u003e\u0026\u2028")"),
      std::string::npos)
      << data;
  // The main script and stylesheet come first and the history's second, each digest in its own
  // quotes with one space between them.
  EXPECT_NE(page.find("script-src '" + csp_sha256_source(html_script()) + "' '" +
                      csp_sha256_source(html_history_script()) + "'; style-src '" +
                      csp_sha256_source(html_stylesheet()) + "' '" +
                      csp_sha256_source(html_history_stylesheet()) + "'"),
            std::string::npos);
  // A digest in the policy covers the exact text between the tags, so one added space or newline
  // would make the browser refuse the script. The same holds for the style below.
  EXPECT_NE(page.find("<script>" + std::string(html_history_script()) + "</script>"), std::string::npos);
  EXPECT_NE(page.find("<style>" + std::string(html_history_stylesheet()) + "</style>"), std::string::npos);

  // The same test without a history: neither the document, nor the script, nor its digest in the
  // policy may remain.
  const std::string without = page_with(nullptr, {{hostile, TestOutcome::failed()}});
  EXPECT_EQ(history_data(without), "");
  EXPECT_EQ(without.find(html_history_script()), std::string::npos);
  EXPECT_EQ(without.find(csp_sha256_source(html_history_script())), std::string::npos);
}

}  // namespace
}  // namespace runner
