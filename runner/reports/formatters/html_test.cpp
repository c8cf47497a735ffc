/*
 * Runs the HTML report formatter through short scripted runs and looks for exact fragments of the
 * JSON and markup in the page it writes. Most tests go through page_of, which frames a callback
 * between the start and the end of a run and returns everything written to a recording stream. The
 * facts test skips the formatter and renders run data straight to JSON, and the hash and output
 * budget tests call those helpers directly. Since the fragments are compared as text, member
 * names, member order and number formats are all pinned here.
 */
#include "runner/reports/formatters/html.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>

#include "platform/utf8.h"
#include "runner/reports/formatters/content_hash.h"
#include "runner/reports/formatters/html_assets.h"
#include "runner/reports/formatters/html_data.h"
#include "runner/reports/formatters/machine_report_test_support.h"

namespace runner {
namespace {

using namespace std::chrono_literals;
using testing::RecordingStream;
using testing::test_named;

TEST(ContentHash, NamesTheBytesAsTheSecurityPolicyDoes) {
  // 1000 bytes are 15 whole 64-byte blocks and 40 bytes more, so this case needs the hash state
  // carried across many blocks. The table below holds only a view of the string, which therefore
  // has to stay alive through the loop.
  const std::string thousand(1000, 'a');
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"", "sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU="},
      {"abc", "sha256-ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0="},
      // 56 bytes: the length no longer fits the first block.
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "sha256-JI1qYdIGOLjlwCaTDD5gOaM85Flk/yFn9uzt1BnbBsE="},
      {thousand, "sha256-Qe3s5C1j6Nm/UVqbppMuHCDLyfWl0TRkWttdsblzfqM="},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(csp_sha256_source(text), expected) << text.size();
}

// The callback may only report tests: the run is already started when it is called and is finished
// afterwards. The announced count is 3 whatever the callback reports, and the summary is a default
// one, so tests built on this must not depend on totals. A write error converts to true, hence
// EXPECT_FALSE.
std::string page_of(const std::function<void(HtmlFormatter&)>& run, bool show_output = false) {
  RecordingStream out;
  HtmlFormatter report(out, show_output, HtmlRunFacts{});
  EXPECT_FALSE(report.run_started(3, std::nullopt));
  run(report);
  RunSummary summary;
  EXPECT_FALSE(report.run_finished(summary));
  return out.text();
}

// Lanes are the "w" member. a takes 0 and b takes 1; a finishes, so c gets 0 again. With 0 and 1
// both busy, the skipped test is put on 2. The "r" numbers follow the order in which tests are
// first reported, not the order in which they finish: a, b, c, skipped are 0 to 3.
TEST(HtmlReport, TestsTakeTheLowestFreeLaneFromStartToFinish) {
  const TestDescriptor a = test_named("a", TestKind::Unit), b = test_named("b", TestKind::Unit),
                       c = test_named("c", TestKind::Unit), skipped = test_named("skipped", TestKind::Unit);
  // The run's timing of each test, from the run's start.
  const auto timed = [](TestOutcome outcome, Duration start, Duration end) {
    // The timing holds a start and a length, not an end. For b that is 1 ms and 4 ms, which the
    // page shows in microseconds as "s":1000 and "e":5000. Its "t":3000 comes from the separate 3
    // ms execution time.
    outcome.timing = TestTiming{start, end - start};
    return outcome;
  };
  const std::string page = page_of([&](HtmlFormatter& report) {
    const RunSummary before;
    (void)report.test_started(a);
    (void)report.test_started(b);
    (void)report.test_finished(a, timed(TestOutcome::ok(), 0ms, 3ms), std::nullopt, "", before);
    (void)report.test_started(c);
    (void)report.test_finished(skipped, TestOutcome::ignored(), std::nullopt, "", before);
    (void)report.test_finished(b, timed(TestOutcome::failed(), 1ms, 5ms), 3ms, "b printed\n", before);
    (void)report.test_finished(c, timed(TestOutcome::ok(), 3ms, 7ms), std::nullopt, "not kept\n", before);
  });
  // Each fragment runs to the closing brace, so an unexpected extra member fails too. That is how
  // c shows that a passing test's output is dropped when show_output is off: its object ends right
  // after the lane.
  for (
      const std::string_view expected : {
          R"({"n":"a","o":"ok","k":"unit","r":0,"f":0,"l":0,"s":0,"e":3000,"w":0})",
          // an ignored test, never started: a mark on the lowest lane free at the time, at the
          // latest moment the results so far reached
          R"({"n":"skipped","o":"ignored","k":"unit","r":3,"f":0,"l":0,"s":3000,"e":3000,"w":2})",
          R"({"n":"b","o":"failed","k":"unit","r":1,"f":0,"l":0,"s":1000,"e":5000,"w":1,"t":3000,"out":"b printed\n"})",
          R"({"n":"c","o":"ok","k":"unit","r":2,"f":0,"l":0,"s":3000,"e":7000,"w":0})",
      }) {
    // On failure only the part of the page from the run data onward is printed, as the style and
    // script before it would bury the difference.
    EXPECT_NE(page.find(expected), std::string::npos) << expected << "\n"
                                                      << page.substr(page.find("run-data"));
  }
}

TEST(HtmlReport, ReportsRerunsTimeoutsBenchmarksReasonsAndOwnProcesses) {
  const TestDescriptor flaky = test_named("flaky"), slow = test_named("slow"),
                       skipped = test_named("skipped");
  TestDescriptor bench = test_named("bench"), alone = test_named("alone");
  // The null function is never called, because the test only reports results and runs nothing.
  // Marking the descriptor as a benchmark is enough to make its kind "bench" in the data.
  bench.run = RunFunction::of_benchmark(nullptr);
  alone.isolated = true;
  const std::string page = page_of([&](HtmlFormatter& report) {
    const RunSummary before;
    // Two attempts with one recorded failure: the page has to give "a":2 and a single entry in
    // "ef", carrying that attempt's message and output.
    const TestOutcome passed = TestOutcome::flaky(std::make_shared<RerunHistory>(
        RerunHistory{2, {FailedAttempt{TestOutcome::Kind::FailedWithMessage, "boom", "first try\n"}}}));
    (void)report.test_started(flaky);
    (void)report.test_finished(flaky, passed, std::nullopt, "", before);
    (void)report.test_started(bench);
    (void)report.test_finished(bench, TestOutcome::measured({SampleSummary{0, 1.5, 4, 2}, 12, {4, 1.5, 2}}),
                               std::nullopt, "", before);
    (void)report.test_started(slow);
    (void)report.test_finished(slow, TestOutcome::timed_out("test timed out after 1 s"), std::nullopt, "",
                               before);
    (void)report.test_started(skipped);
    (void)report.test_finished(skipped, TestOutcome::ignored("no network here"), std::nullopt, "", before);
    (void)report.test_started(alone);
    (void)report.test_finished(alone, TestOutcome::ok(), std::nullopt, "", before);
  });
  // A test ended at its time limit is a failure shown as a timeout.
  EXPECT_NE(page.find(R"({"n":"slow","o":"timeout",)"), std::string::npos);
  EXPECT_NE(page.find(R"("m":"test timed out after 1 s")"), std::string::npos);
  EXPECT_NE(page.find(R"("a":2,"ef":[{"o":"failed","m":"boom","out":"first try\n"}]})"), std::string::npos);
  EXPECT_NE(page.find(R"("o":"bench","k":"bench")"), std::string::npos);
  EXPECT_NE(page.find(R"({"n":"skipped","o":"ignored","k":"integration","r":3,)"), std::string::npos);
  EXPECT_NE(page.find(R"("m":"no network here")"), std::string::npos);
  // Each test here finishes before the next starts, so lane 0 is free again every time. The "p"
  // member comes from the isolated flag.
  EXPECT_NE(page.find(R"("w":0,"p":1})"), std::string::npos);
  // The summary figures 1.5, 4, 2 come out in rising order as 1.5, 2, 4, followed by the 12. The
  // second list keeps the order it was given in.
  EXPECT_NE(page.find(R"("b":[1.5,2,4,12],"bs":[4,1.5,2]})"), std::string::npos);
}

// Whatever a test is named or prints, the run data cannot end its script
// element, open markup or break the page's text encoding.
TEST(HtmlReport, RunDataStaysInertInsideItsScriptElement) {
  // An HTML parser ends a script element at the first closing tag, even inside a JSON string, so
  // quoting alone does not contain this name. The last six bytes are U+2028 and U+2029, which
  // older JavaScript treats as line ends.
  const std::string name = "</script><script>window.pwned=1</script>&\xE2\x80\xA8\xE2\x80\xA9";
  const TestDescriptor hostile = test_named(name);
  // The output is built with an explicit length of 10, since it contains a NUL that would
  // otherwise end the string after three characters.
  const std::string page = page_of([&](HtmlFormatter& report) {
    (void)report.test_started(hostile);
    (void)report.test_finished(hostile, TestOutcome::failed_with_message("<!-- \x1b[31m"), std::nullopt,
                               std::string("nul\0 bad\xff\xfe", 10), RunSummary{});
  });
  ASSERT_TRUE(platform::is_valid_utf8(page));
  const std::size_t data_start = page.find("<script type=\"application/json\" id=\"run-data\">");
  ASSERT_NE(data_start, std::string::npos);
  // This takes the first closing tag after the opening one, as a browser would. If the name's own
  // tag got through unescaped, the slice would end there and the expected strings below would be
  // missing.
  const std::size_t data_end = page.find("</script>", data_start);
  const std::string data = page.substr(data_start, data_end - data_start);
  // The search starts behind the opening tag, whose own angle brackets would otherwise count as
  // forbidden.
  const std::size_t body = data.find('>') + 1;
  for (const std::string_view forbidden : {"<", ">", "&", "\xE2\x80\xA8", "\xE2\x80\xA9"}) {
    EXPECT_EQ(data.find(forbidden, body), std::string::npos) << forbidden;
  }
  for (const std::string_view expected :
       {R"("n":"\u003c/script\u003e\u003cscript\u003ewindow.pwned=1\u003c/script\u003e\u0026\u2028\u2029")",
        R"("m":"\u003c!-- \u001b[31m")", "\"out\":\"nul\\u0000 bad\xEF\xBF\xBD\xEF\xBF\xBD\""}) {
    EXPECT_NE(data.find(expected), std::string::npos) << expected << "\n" << data;
  }
}

// A test's output is kept up to a bound per test and a budget for the page;
// the rest is counted as cut, and a cut never splits a character.
TEST(HtmlReport, KeepsABoundedHeadOfEachOutput) {
  // One budget serves all cases, so each call also draws on what the page has left. In the last
  // case a two-byte character straddles the limit and is dropped whole: the head is one byte short
  // of the limit and 2 bytes are cut.
  HtmlOutputBudget budget;
  const std::string accent = "\xC3\xA9";
  const struct {
    std::string text;
    std::size_t head;
  } cases[] = {
      {"short", 5},
      {std::string(HtmlOutputBudget::per_output, '<'), HtmlOutputBudget::per_output},
      {std::string(HtmlOutputBudget::per_output + 9, '<'), HtmlOutputBudget::per_output},
      {std::string(HtmlOutputBudget::per_output - 1, 'a') + accent, HtmlOutputBudget::per_output - 1},
  };
  std::size_t kept = 0;
  for (const auto& [text, head] : cases) {
    const KeptText result = budget.keep(text);
    EXPECT_EQ(result.head, text.substr(0, head));
    EXPECT_EQ(result.cut_bytes, text.size() - head);
    kept += head;
  }
  // What is left of the page's budget runs out; outputs after it keep nothing.
  const std::string large(HtmlOutputBudget::per_output, 'x');
  while (kept + large.size() <= HtmlOutputBudget::in_all) kept += budget.keep(large).head.size();
  // With the limits 65536 and 16777216, the four cases keep 196612 bytes and the loop adds 252
  // full outputs, making 16711684. The next output therefore gets only the remaining 65532 bytes.
  EXPECT_EQ(budget.keep(large).head.size(), HtmlOutputBudget::in_all - kept);
  EXPECT_EQ(budget.keep("more").cut_bytes, 4u);
}

TEST(HtmlReport, NamesWhatItCutOfAnOutput) {
  const TestDescriptor loud = test_named("loud");
  const std::string page = page_of([&](HtmlFormatter& report) {
    (void)report.test_started(loud);
    (void)report.test_finished(loud, TestOutcome::failed(), std::nullopt,
                               std::string(HtmlOutputBudget::per_output + 1000, '<'), RunSummary{});
  });
  std::string head;
  // The limit counts bytes of the test's output, not of the page: each kept '<' takes six
  // characters once escaped, so 65536 kept bytes fill 393216 characters.
  for (std::size_t i = 0; i < HtmlOutputBudget::per_output; ++i) head += "\\u003c";
  EXPECT_NE(page.find("\"out\":\"" + head + "\",\"oc\":1000}"), std::string::npos);
  EXPECT_NE(page.find("\"kept\":[65536,16777216]"), std::string::npos);
}

// The run's facts object as the page's data has it.
std::string facts_json(HtmlRunFacts facts) {
  HtmlRunData data;
  data.facts = std::move(facts);
  const std::string json = html_run_json(data);
  // The slice depends on the summary being the member right after the facts; moving either one in
  // the JSON means changing these markers.
  const std::size_t start = json.find("\"facts\":"), end = json.find(",\"summary\":");
  return json.substr(start, end - start);
}

// A setting that chose or ordered the tests adds one member to the facts and nothing else; a run
// with none of them has the facts it always had.
TEST(HtmlReport, FactsNameEachSchedulingAndHistorySettingInForce) {
  const std::string plain = facts_json({});
  EXPECT_EQ(plain, R"("facts":{"command":[],"started":"","threads":1,"isolation":false,"retries":0,)"
                   R"("bench":false,"kept":[65536,16777216]})");
  HtmlRunFacts sharded;
  // The shard index counts from zero, while the page counts from one: index 1 of 3 is shown as
  // "2/3".
  sharded.shard = Shard{1, 3};
  const std::string by_count = facts_json(sharded);
  EXPECT_EQ(by_count, R"("facts":{"command":[],"started":"","threads":1,"shard":"2/3","isolation":false,)"
                      R"("retries":0,"bench":false,"kept":[65536,16777216]})");

  // Each row is compared with the facts that lack just its own member. Sharding by time also
  // writes "shard", so that row is measured against by_count instead of plain.
  const struct {
    std::function<void(HtmlRunFacts&)> set;
    std::string_view member;
    const std::string& without;  // the facts without the member
  } cases[] = {
      {[](HtmlRunFacts& f) { f.worker_pool = true; }, R"("workers":"pool")", plain},
      {[](HtmlRunFacts& f) {
         f.shard = Shard{1, 3, std::make_shared<const RecordedSeconds>()};
       },
       R"("shard_by":"time")", by_count},
      {[](HtmlRunFacts& f) { f.order = "slow-first"; }, R"("order":"slow-first")", plain},
      {[](HtmlRunFacts& f) { f.only_failed = true; }, R"("only":"failed")", plain},
      {[](HtmlRunFacts& f) { f.repeat_rounds = 7; }, R"("repeat":7)", plain},
      {[](HtmlRunFacts& f) {
         // The word replaces the number: had 10000 been written as well, the facts would still
         // differ after the one member is removed.
         f.repeat_rounds = 10'000;
         f.repeat_until_fail = true;
       },
       R"("repeat":"until-fail")", plain},
      {[](HtmlRunFacts& f) { f.max_failures = 3; }, R"("max_fail":3)", plain},
      // Paths and labels are the user's text, inert in the page's script element.
      {[](HtmlRunFacts& f) { f.history_path = "runs/</script>.db"; },
       R"("history":"runs/\u003c/script\u003e.db")", plain},
      {[](HtmlRunFacts& f) { f.run_label = "a&b"; }, R"("label":"a\u0026b")", plain},
  };
  for (const auto& [set, member, without] : cases) {
    HtmlRunFacts facts;
    set(facts);
    std::string json = facts_json(facts);
    // The leading comma belongs to the match, as every added member follows another one. Erasing
    // size() + 1 characters takes it along: for "max_fail":3 that is 12 and the comma.
    const std::size_t at = json.find("," + std::string(member));
    // This must stop the test on a miss, because erase() throws when given npos.
    ASSERT_NE(at, std::string::npos) << member << "\n" << json;
    json.erase(at, member.size() + 1);
    EXPECT_EQ(json, without) << member;
  }
}

// The page's policy names its own style and script, which appear verbatim.
TEST(HtmlReport, SecurityPolicyAllowsOnlyThePagesOwnStyleAndScript) {
  // No test is reported, as the policy, style and script are needed even on the page of an empty
  // run.
  const std::string page = page_of([](HtmlFormatter&) {});
  // A browser hashes the exact text between the tags. A single line feed added inside the element
  // would change the hash and get the style or script refused, so the checks below leave no room
  // between tag and content.
  EXPECT_NE(page.find("default-src 'none'; script-src '" + csp_sha256_source(html_script()) +
                      "'; style-src '" + csp_sha256_source(html_stylesheet()) + "'"),
            std::string::npos);
  EXPECT_NE(page.find("<script>" + std::string(html_script()) + "</script>"), std::string::npos);
  EXPECT_NE(page.find("<style>" + std::string(html_stylesheet()) + "</style>"), std::string::npos);
}

}  // namespace
}  // namespace runner
