// Black-box tests of the runner: they start the showcase and capture-stress
// programs and judge exit status and output from outside.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "e2e/run_program.h"
#include "platform/process.h"
#include "runner/golden_files.h"

namespace {

using e2e::Env;
using e2e::run_program;

// Both paths are macros that must be defined where this file is compiled. They name the programs
// that the tests start as separate processes.
const std::string kShowcase = SHOWCASE_PATH;
const std::string kCaptureStress = CAPTURE_STRESS_PATH;
// Goes with `-Zunstable-options` in the runs that ask for fail-fast or JSON.
const Env kUnstable = {{"ITEST_UNSTABLE", "1"}};

// Run times vary, Windows writes source paths with backslashes, and the
// showcase's line numbers move whenever it is edited.
std::string normalised(std::string report) {
  // The pattern wants exactly two decimals, so `finished in 0.03s` becomes `finished in <time>`,
  // while a time printed in another form stays as it is and makes the comparison with the expected
  // file fail.
  report = std::regex_replace(report, std::regex(R"(finished in \d+\.\d\ds)"), "finished in <time>");
  // Either separator matches and the replacement has forward slashes, so
  // `e2e\fixtures\showcase.cpp:41:5` and `e2e/fixtures/showcase.cpp:41:5` give the same text on
  // every platform.
  return std::regex_replace(report, std::regex(R"(e2e[\\/]fixtures[\\/]showcase\.cpp:\d+:\d+)"),
                            "e2e/fixtures/showcase.cpp:<line>:<col>");
}

// The search resumes one character after the last match, so overlapping matches count too: "aa" is
// found twice in "aaa". An empty `piece` matches at each position and gives the text's length plus
// one.
int count_of(const std::string& text, const std::string& piece) {
  int count = 0;
  for (auto at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++count;
  return count;
}

// The single test thread fixes the order of the results; with more threads they would come in
// completion order and could not be compared with a stored report.
const std::vector<std::string> kMixedSelection = {
    "--test-threads", "1",       "pass::",  "fail::", "ignored::plain", "ignored::with_message",
    "panic::",        "names::", "kinds::", "doc_",   "bench::never"};

// Runs one selection in the default and the `-q` form and compares each with its own stored file,
// after times and source positions have been replaced. Failing and panicking tests are part of the
// selection, hence status 101, yet standard error must stay empty because their output belongs in
// the report.
TEST(ShowcaseReport, SerialRunsMatchTheExpectedReportsByteForByte) {
  for (const auto& [extra, expected] : std::vector<std::pair<std::string, std::string>>{
           {"", "serial_pretty.txt"}, {"-q", "serial_terse.txt"}}) {
    std::vector<std::string> args = kMixedSelection;
    // An empty `extra` is left out, since it would otherwise reach the program as an argument of
    // its own.
    if (!extra.empty()) args.push_back(extra);
    const auto result = run_program(kShowcase, args);
    EXPECT_EQ(result.exit_code, 101u);
    golden_files::expect_matches(normalised(result.stdout_bytes), "e2e/expected/showcase/" + expected);
    EXPECT_EQ(result.stderr_bytes, "");
  }
}

TEST(ExitStatus, FollowsHowTheProcessEnded) {
  struct Case {
    std::vector<std::string> args;
    Env env;
    std::uint32_t status;
    std::string stdout_start;  // "" for an empty standard output
    std::string stderr_text;   // a piece standard error must contain; "" for empty
  };
  // The rows on ITEST_TEST_THREADS belong together: `abc` does no harm to a listing, `0` stops a
  // run, and the same `0` is passed over when `--test-threads 2` is given. A filter that matches
  // nothing is a success with 0 tests.
  const std::vector<Case> cases = {
      {{"pass::"}, {}, 0, "\nrunning 3 tests\n", ""},
      {{"fail::panic"}, {}, 101, "\nrunning 1 test\n", ""},
      {{"--help"}, {}, 0, "Usage: ", ""},
      {{"--list", "pass::plain"}, {{"ITEST_TEST_THREADS", "abc"}}, 0, "pass::plain: test\n", ""},
      {{"--bogus"}, {}, 101, "", "error: Unrecognized option: 'bogus'\n"},
      {{"pass::plain"},
       {{"ITEST_TEST_THREADS", "0"}},
       101,
       "",
       "error: the setting ITEST_TEST_THREADS has the value `0`; it should be a positive integer\n"},
      {{"pass::plain", "--test-threads", "2"}, {{"ITEST_TEST_THREADS", "0"}}, 0, "\nrunning 1 test\n", ""},
      {{"nothing-matches"}, {}, 0, "\nrunning 0 tests\n", ""},
  };
  for (const Case& c : cases) {
    const auto result = run_program(kShowcase, c.args, c.env);
    const std::string label = c.args.front();
    EXPECT_EQ(result.exit_code, c.status) << label;
    // Empty expectations need a branch of their own: an empty string is found at the start of any
    // text, so the search below would accept whatever was printed.
    if (c.stdout_start.empty()) {
      EXPECT_EQ(result.stdout_bytes, "") << label;
    } else {
      // Searching backwards from position 0 can match at the very start and nowhere else, which
      // makes this a prefix test.
      EXPECT_EQ(result.stdout_bytes.rfind(c.stdout_start, 0), 0u) << label << "\n" << result.stdout_bytes;
    }
    if (c.stderr_text.empty()) {
      EXPECT_EQ(result.stderr_bytes, "") << label;
    } else {
      EXPECT_NE(result.stderr_bytes.find(c.stderr_text), std::string::npos) << label << "\n"
                                                                            << result.stderr_bytes;
    }
  }
}

// A number setting that cannot be used stops the program before the run with one `error:` line.
TEST(ExitStatus, ABadNumberSettingIsOneErrorLine) {
  struct Case {
    std::vector<std::string> args;
    Env env;
    std::string error;
  };
  // Some settings are read under certain options, so those rows pass them: the time limits go with
  // `--report-time`. The stack size 1024 is a valid number but lies below the lowest accepted
  // value, 262144, and must be refused rather than raised.
  const std::vector<Case> cases = {
      {{"pass::plain"},
       {{"ITEST_TEST_THREADS", "many"}},
       "the setting ITEST_TEST_THREADS has the value `many`; it should be a positive integer"},
      {{"pass::plain"},
       {{"ITEST_STACK_SIZE", "1024"}},
       "the setting ITEST_STACK_SIZE has the value `1024`; it should be 0 (the system's default) or a number "
       "of bytes from 262144 (256 KiB) to 1073741824 (1 GiB)"},
      {{"-Zunstable-options", "pass::plain"},
       {{"ITEST_UNSTABLE", "1"}, {"ITEST_SHUFFLE_SEED", "seven"}},
       "the setting ITEST_SHUFFLE_SEED has the value `seven`; it should be a number"},
      {{"-Zunstable-options", "--report-time", "pass::plain"},
       {{"ITEST_UNSTABLE", "1"}, {"ITEST_UNIT_TIME", "5"}},
       "Duration variable ITEST_UNIT_TIME expected to have 2 numbers separated by comma, but got 5"},
  };
  for (const Case& c : cases) {
    const auto result = run_program(kShowcase, c.args, c.env);
    EXPECT_EQ(result.exit_code, 101u) << c.error;
    EXPECT_EQ(result.stdout_bytes, "") << c.error;
    // The whole of standard error is compared, so a second line or a missing line end fails the
    // test too.
    EXPECT_EQ(result.stderr_bytes, "error: " + c.error + "\n");
  }
}

TEST(ThreadCount, TheSettingDecidesHowManyTestsRunAtOnce) {
  // The meet:: tests pass only when all three are running at the same time.
  const Env meet_three = {{"SHOWCASE_MEET", "3"}};
  EXPECT_EQ(run_program(kShowcase, {"meet::", "--test-threads", "3"}, meet_three).exit_code, 0u);
  Env with_setting = meet_three;
  // A leading plus sign is accepted, so `+3` has to let three tests meet just as the option did
  // above.
  with_setting.emplace_back("ITEST_TEST_THREADS", "+3");
  EXPECT_EQ(run_program(kShowcase, {"meet::"}, with_setting).exit_code, 0u);
  // An empty value counts as a bad number, not as an unset variable, and the trailing space in `3
  // ` is not trimmed away.
  for (const char* bad : {"0", "", "-1", "3 "}) {
    Env env = meet_three;
    env.emplace_back("ITEST_TEST_THREADS", bad);
    const auto result = run_program(kShowcase, {"meet::"}, env);
    EXPECT_EQ(result.exit_code, 101u) << bad;
    EXPECT_EQ(result.stdout_bytes, "") << bad;  // stopped before the run header
    EXPECT_NE(result.stderr_bytes.find("ITEST_TEST_THREADS"), std::string::npos) << bad;
  }
}

TEST(ParallelRun, ResultsComeInCompletionOrder) {
  // With three threads the tests start together and the sleeps, in milliseconds, decide the order:
  // b after 0, c after 300, a after 600. The gaps of 300 ms leave room for a slow start on a busy
  // machine.
  const Env sleeps = {{"SHOWCASE_SLEEP_A", "600"}, {"SHOWCASE_SLEEP_B", "0"}, {"SHOWCASE_SLEEP_C", "300"}};
  const auto result = run_program(kShowcase, {"sleep::", "--test-threads", "3"}, sleeps);
  EXPECT_EQ(result.exit_code, 0u);
  const auto a = result.stdout_bytes.find("test sleep::a ... ok");
  const auto b = result.stdout_bytes.find("test sleep::b ... ok");
  const auto c = result.stdout_bytes.find("test sleep::c ... ok");
  // Checking `a` is enough. `npos` is the largest value of its type, so a missing b or c fails one
  // of the comparisons below, whereas a missing a would satisfy `c < a`.
  ASSERT_NE(a, std::string::npos);
  EXPECT_LT(b, c);
  EXPECT_LT(c, a);
}

TEST(FailFast, NothingStartsAfterTheFirstFailure) {
  // Serial: fail::message fails first, so pass:: never starts.
  auto serial = run_program(
      kShowcase, {"-Zunstable-options", "--fail-fast", "--test-threads", "1", "fail::message", "pass::"},
      kUnstable);
  EXPECT_EQ(serial.exit_code, 101u);
  EXPECT_EQ(count_of(serial.stdout_bytes, "test pass::"), 0) << serial.stdout_bytes;
  EXPECT_NE(serial.stdout_bytes.find("0 passed; 1 failed"), std::string::npos) << serial.stdout_bytes;
  // Parallel: sleep::a keeps running while fail::message fails; sleep::b is never started.
  Env env = kUnstable;
  // Two seconds keep sleep::a on one of the two threads while fail::message fails on the other.
  // The thread that becomes free is where sleep::b would start if the failure did not stop the
  // run.
  env.emplace_back("SHOWCASE_SLEEP_A", "2000");
  auto parallel = run_program(kShowcase,
                              {"-Zunstable-options", "--format", "json", "--fail-fast", "--test-threads", "2",
                               "fail::message", "sleep::a", "sleep::b"},
                              env);
  EXPECT_EQ(parallel.exit_code, 101u);
  EXPECT_EQ(count_of(parallel.stdout_bytes, "\"name\": \"sleep::b\""), 0) << parallel.stdout_bytes;
  EXPECT_NE(parallel.stdout_bytes.find("\"type\": \"suite\", \"event\": \"failed\""), std::string::npos);
}

TEST(Capture, NoCaptureSendsThePanicReportToStandardError) {
  const auto result = run_program(kShowcase, {"--no-capture", "--test-threads", "1", "fail::panic"});
  EXPECT_EQ(result.exit_code, 101u);
  // The test's own printing goes through the C runtime, which writes "\r\n" on Windows.
  EXPECT_NE(result.stdout_bytes.find("about to fail"), std::string::npos);
  // Output that was not captured has already been shown, so the report must not repeat it in a
  // block for the test.
  EXPECT_EQ(result.stdout_bytes.find("---- fail::panic stdout ----"), std::string::npos);
  EXPECT_NE(result.stderr_bytes.find("thread 'fail::panic' (2) panicked at "), std::string::npos);
}

// Each frame of a backtrace names its function and source line where the
// build could read its debug information, else its module and offset.
TEST(Backtrace, FramesNameTheirFunctionAndLineOrTheirAddress) {
  const auto result = run_program(kShowcase, {"fail::panic"}, {{"ITEST_BACKTRACE", "1"}});
  EXPECT_EQ(result.exit_code, 101u);
  const std::string& report = result.stdout_bytes;
  // The captured output comes first, then a blank line, then the panic report.
  EXPECT_NE(report.find("about to fail\n\nthread 'fail::panic' (2) panicked at "), std::string::npos)
      << report;
#if ITEST_HAVE_LIBBACKTRACE
  // `[^\n]*` keeps the match within one line, so the function name and its source position must
  // belong to the same frame.
  const std::regex frame(R"(\n  \d+: [^\n]*fails_with_panic[^\n]* at e2e/fixtures/showcase\.cpp:\d+\n)");
#else
  // Matches a line such as `  3: showcase(+0x1a2b)`: the module's name, then a hexadecimal offset,
  // with or without the closing bracket.
  const std::regex frame(R"(\n  \d+: [^\n]*showcase[^\n]*\+0x[0-9a-f]+\)?\n)");
#endif
  EXPECT_TRUE(std::regex_search(report, frame)) << report;
  EXPECT_EQ(report.find("note: no backtrace is available"), std::string::npos) << report;
}

TEST(Capture, ThreadsStartedThroughTheHelperWriteIntoTheirTestsOutput) {
  // Filters match parts of names, so `pass::prints` also selects `pass::prints_from_thread`. The
  // first block shows that a test's standard output and standard error are captured together, in
  // the order written.
  const auto result = run_program(kShowcase, {"--show-output", "pass::prints"});
  EXPECT_NE(result.stdout_bytes.find("---- pass::prints stdout ----\nto stdout\nto stderr\n\n"),
            std::string::npos);
  EXPECT_NE(result.stdout_bytes.find(
                "---- pass::prints_from_thread stdout ----\nbefore thread\nfrom helper thread\n\n"),
            std::string::npos)
      << result.stdout_bytes;
}

TEST(Capture, EveryTestKeepsExactlyItsOwnLinesUnderLoad) {
  // On a new thread per test, and on a pool of workers that run one test after another.
  for (const Env& workers : {Env{}, Env{{"ITEST_WORKERS", "pool"}}}) {
    SCOPED_TRACE(workers.empty() ? "a thread per test" : "pool");
    const auto result = run_program(kCaptureStress, {"--show-output", "--test-threads", "8"}, workers);
    // Stops here on a failed run, because the blocks below are worth comparing only if the program
    // finished normally.
    ASSERT_EQ(result.exit_code, 0u) << result.stderr_bytes;
    // Each block: "---- print_NNN stdout ----\n" then 1000 lines "print_NNN\n".
    std::map<std::string, int> blocks;
    const std::regex header(R"(---- (print_\d{3}) stdout ----\n)");
    for (std::sregex_iterator it(result.stdout_bytes.begin(), result.stdout_bytes.end(), header), end;
         it != end; ++it) {
      const std::string name = (*it)[1];
      std::string expected_body;
      for (int i = 0; i < 1000; ++i) expected_body += name + "\n";
      // The offset just past the header line, where the test's own output begins.
      const auto body_start = static_cast<std::size_t>(it->position() + it->length());
      // The extra character is the blank line that closes the block, so a line too many fails as
      // surely as one missing or foreign. For print_007 that is 1000 lines of 10 bytes and one
      // more newline, 10001 bytes.
      EXPECT_EQ(result.stdout_bytes.compare(body_start, expected_body.size() + 1, expected_body + "\n"), 0)
          << name;
      ++blocks[name];
    }
    // Together with the count of one per name below, this shows that no test lost its block and
    // none was printed twice.
    EXPECT_EQ(blocks.size(), 200u);
    for (const auto& [name, count] : blocks) EXPECT_EQ(count, 1) << name;
  }
}

// The setting is in bytes: 33554432 is 32 MiB, well above what the test needs. If the value did
// not reach the worker thread, the test would overflow its stack and take the process down.
TEST(WorkerThreads, TheStackSizeSettingReachesTheWorker) {
  // stack::large needs about 6 MiB of stack, more than the 2 MiB default.
  const auto result =
      run_program(kShowcase, {"--ignored", "stack::large"}, {{"ITEST_STACK_SIZE", "33554432"}});
  EXPECT_EQ(result.exit_code, 0u) << result.stdout_bytes << result.stderr_bytes;
}

TEST(NonUnwindingPanic, ShowsTheCapturedOutputAndTheReportBeforeAborting) {
  const auto result = run_program(kShowcase, {"--ignored", "ignored::terminates"});
  EXPECT_NE(result.exit_code, 0u);
  // 101 is the status of a run that ended in an orderly way with failures, so any other nonzero
  // value shows that the process itself was brought down.
  EXPECT_NE(result.exit_code, 101u);
  EXPECT_NE(result.stdout_bytes.find("output before terminate\n"), std::string::npos) << result.stdout_bytes;
  EXPECT_NE(result.stderr_bytes.find("thread 'ignored::terminates' "), std::string::npos)
      << result.stderr_bytes;
  EXPECT_NE(result.stderr_bytes.find("cannot be caught"), std::string::npos);
}

// This test takes over a minute, since sleep::a must really pass the 60 second mark; it sleeps
// 61000 ms.
TEST(LongRunningNotice, ATestStillRunningAfterSixtySecondsIsAnnouncedOnce) {
  const auto result = run_program(kShowcase, {"--test-threads", "2", "sleep::a", "sleep::b"},
                                  {{"SHOWCASE_SLEEP_A", "61000"}, {"SHOWCASE_SLEEP_B", "0"}});
  EXPECT_EQ(result.exit_code, 0u);
  EXPECT_EQ(count_of(result.stdout_bytes, "test sleep::a has been running for over 60 seconds\n"), 1);
  // Counting the shorter text as well proves that sleep::b, which ends at once, was not announced.
  EXPECT_EQ(count_of(result.stdout_bytes, "has been running"), 1);
}

}  // namespace

namespace {

TEST(BenchmarkMode, MeasuresBenchmarksAfterReportingTestsIgnored) {
  const auto result = run_program(kShowcase, {"--bench", "--test-threads", "1", "pass::plain", "bench::"});
  EXPECT_EQ(result.exit_code, 101u);  // bench::fails and bench::panics fail
  const std::string& out = result.stdout_bytes;
  EXPECT_NE(out.find("test pass::plain ... ignored\n"), std::string::npos) << out;
  // Benchmark names are padded to the longest one; figures use the ns/iter form.
  EXPECT_TRUE(std::regex_search(
      out,
      std::regex(
          R"(test bench::copy_64k       \.\.\. bench: +[\d,]+\.\d\d ns/iter \(\+/- [\d,]+\.\d\d\) = \d+ MB/s\n)")))
      << out;
  EXPECT_NE(out.find("test bench::never_iterates ... bench:           0.00 ns/iter (+/- 0.00)\n"),
            std::string::npos);
  // Names are filled up to the 21 characters of `bench::never_iterates`, so the 12 of
  // `bench::fails` are followed by nine spaces of padding and one separator. A longer benchmark
  // name in the selection would shift these expected texts.
  EXPECT_NE(out.find("test bench::fails          ... FAILED\n"), std::string::npos);
  EXPECT_NE(out.find("test bench::panics         ... FAILED\n"), std::string::npos);
  EXPECT_NE(out.find("thread 'main' (1) panicked at "),
            std::string::npos);  // benchmarks run on the main thread
  // The three measured are arithmetic, copy_64k and never_iterates; a benchmark that fails or
  // panics counts as failed instead. The plain test counts as ignored because `--bench` came
  // without `--test`.
  EXPECT_NE(out.find("0 passed; 2 failed; 1 ignored; 3 measured;"), std::string::npos) << out;
}

TEST(BenchmarkMode, WithTestsEnabledRunsTestsAndBenchmarksOnceOutsideIt) {
  // Adding `--test` makes the ordinary test run instead of being reported as ignored, while the
  // benchmark is still measured.
  const auto both = run_program(kShowcase, {"--bench", "--test", "pass::plain", "bench::never"});
  EXPECT_EQ(both.exit_code, 0u);
  EXPECT_NE(both.stdout_bytes.find("1 passed; 0 failed; 0 ignored; 1 measured;"), std::string::npos)
      << both.stdout_bytes;
  // Without --bench a benchmark is a test that runs its function once.
  const auto plain = run_program(kShowcase, {"bench::arithmetic", "bench::copy"});
  EXPECT_EQ(plain.exit_code, 0u);
  EXPECT_NE(plain.stdout_bytes.find("2 passed; 0 failed; 0 ignored; 0 measured;"), std::string::npos)
      << plain.stdout_bytes;
}

TEST(BenchmarkMode, JsonCarriesTheFigures) {
  const auto result = run_program(
      kShowcase, {"-Zunstable-options", "--format", "json", "--bench", "bench::never", "bench::copy"},
      kUnstable);
  EXPECT_EQ(result.exit_code, 0u);
  // The closing brace right after the deviation is part of the expected text: this benchmark has
  // no throughput figure, unlike copy_64k below, which carries `mib_per_second`.
  EXPECT_NE(
      result.stdout_bytes.find(
          "{ \"type\": \"bench\", \"name\": \"bench::never_iterates\", \"median\": 0, \"deviation\": 0 }\n"),
      std::string::npos)
      << result.stdout_bytes;
  EXPECT_TRUE(std::regex_search(
      result.stdout_bytes,
      std::regex(
          R"(\{ "type": "bench", "name": "bench::copy_64k", "median": [\d.]+, "deviation": [\d.]+, "mib_per_second": \d+ \}\n)")));
}

}  // namespace
