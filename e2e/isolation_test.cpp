// Black-box tests of the runs that survive faulty tests: process isolation,
// the hard time limit per test and reruns. They start the fault fixture and
// the showcase and judge status and reports from outside.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "e2e/run_program.h"
#include "platform/process.h"
#include "platform/temp_dir.h"

namespace {

using e2e::Env;
using e2e::read_file;
using e2e::run_program;

// Both macros must expand to something a std::string can be built from, such as a quoted path.
// Every run below starts one of these two programs.
const std::string kFaults = FAULTS_PATH;
const std::string kShowcase = SHOWCASE_PATH;

// Counts matches that may overlap, because the search resumes one character after the last hit:
// "aa" occurs twice in "aaa". An empty piece would match at each position and at the end, giving
// the length plus one.
int count_of(const std::string& text, const std::string& piece) {
  int count = 0;
  for (auto at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++count;
  return count;
}

// A word no other process carries: the hanging test hands it to the child it starts.
std::string unique_marker() {
  // Two draws joined as decimal text make a clash with another run on the same machine very
  // unlikely. The marker has to be unique because the search for survivors looks through the
  // command lines of all processes.
  std::random_device seed;
  return "faults-sleeper-" + std::to_string(seed()) + std::to_string(seed());
}

// Sanitizer builds would report the crashes themselves instead of letting them happen.
const std::pair<std::string, std::string> kLetCrashesHappen = {"ASAN_OPTIONS",
                                                               "handle_segv=0:handle_abort=0:detect_leaks=0"};

#ifdef _WIN32
// On Windows abort() ends the process with status 3, so this text is the same as the one expected
// for a plain exit(3).
const std::string kAbortEnding = "test process exited with status 3 before reporting a result";
const std::string kSegfaultEnding = "test process ended by exception 0xC0000005 (STATUS_ACCESS_VIOLATION)";
const std::string kOverflowEnding = "test process ended by exception 0xC00000FD (STATUS_STACK_OVERFLOW)";
#else
const std::string kAbortEnding = "test process ended by signal 6 (SIGABRT)";
const std::string kSegfaultEnding = "test process ended by signal 11 (SIGSEGV)";
// A stack overflow runs into the guard page below the stack, which POSIX systems deliver as
// SIGSEGV. The two crashes can't be told apart by how the process ended.
const std::string kOverflowEnding = kSegfaultEnding;
#endif

// The failure section of one test: its output up to the end, then the note.
std::string failure_section(const std::string& name, const std::string& output, const std::string& note) {
  // The note is glued straight onto the output, so `output` has to bring its own final newline.
  return "---- " + name + " stdout ----\n" + output + "note: " + note;
}

// True when a process whose command line holds `marker` is still alive (native only).
bool process_with_marker_alive([[maybe_unused]] const std::string& marker) {
#ifdef _WIN32
  // There is no lookup here, so the callers' checks for leftover children pass at once on Windows.
  return false;
#else
  // Numbered entries are processes. For other entries, and for a process that ends between listing
  // and reading, the file can't be read and the text stays empty, which counts as no match. A
  // zombie also has an empty command line, so a killed child that nobody has reaped yet counts as
  // gone.
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::ifstream file(entry.path() / "cmdline", std::ios::binary);
    // Arguments in this file are separated by NUL bytes. Reading it whole into a std::string keeps
    // them, so the search gets past the first argument; a text reader that stops at NUL would miss
    // the marker.
    std::string cmdline((std::istreambuf_iterator<char>(file)), {});
    if (cmdline.find(marker) != std::string::npos) return true;
  }
  return false;
#endif
}

// Polls up to 20 times with 50 ms between, about one second, and stops as soon as the process is
// gone. The last look after the loop decides, so a process that vanishes during the final sleep
// still counts as gone.
bool gone_within_a_second(const std::string& marker) {
  for (int i = 0; i < 20 && process_with_marker_alive(marker); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return !process_with_marker_alive(marker);
}

// Runs all tests of the fixture except the flaky one, four at a time, each in its own process. The
// crashing and hanging tests must each be reported with their own ending while their neighbours
// finish normally.
TEST(ProcessIsolation, EachFaultFailsOnlyItsOwnTestWithHowItEnded) {
  const std::string marker = unique_marker();
  const auto start = std::chrono::steady_clock::now();
  const auto result = run_program(kFaults, {"--test-threads", "4", "crash::", "hang::", "pass::", "fail::"},
                                  {{"ITEST_ISOLATION", "process"},
                                   {"ITEST_TEST_TIMEOUT", "1"},
                                   {"FAULTS_MARKER", marker},
                                   kLetCrashesHappen});
  // A steady clock keeps the measurement right if the system time is changed during the run.
  const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const std::string& out = result.stdout_bytes;
  EXPECT_EQ(result.exit_code, 101u) << out << result.stderr_bytes;
  EXPECT_EQ(result.stderr_bytes, "");
  // Two tests run into a limit of 1 s, so this bound leaves plenty of room for a slow machine but
  // still fails when the limit is not what ends them.
  EXPECT_LT(seconds, 20.0);

  struct Case {
    std::string name;
    std::string output;  // what the test printed before it ended
    std::string note;
  };
  const std::vector<Case> cases = {
      {"crash::abort", "before abort\n", kAbortEnding},
      {"crash::exit_three", "before exit(3)\n",
       "test process exited with status 3 before reporting a result"},
      {"crash::exit_zero", "before exit(0)\n", "test process exited with status 0 before reporting a result"},
      {"crash::segfault", "before the crash\n", kSegfaultEnding},
      {"crash::stack_overflow", "before the overflow\n", kOverflowEnding},
      {"hang::sleeps", "going to sleep\n", "test timed out after 1 s"},
      {"hang::with_grandchild", "starting a child that sleeps\n", "test timed out after 1 s"},
  };
  // The count catches a result line printed twice as well as a missing one. The section must match
  // as one piece, so nothing may slip in between what the test printed and the note on how it
  // ended.
  for (const Case& c : cases) {
    EXPECT_EQ(count_of(out, "test " + c.name + " ... FAILED\n"), 1) << c.name << "\n" << out;
    EXPECT_NE(out.find(failure_section(c.name, c.output, c.note)), std::string::npos) << c.name << "\n"
                                                                                      << out;
  }
  // std::terminate: the output, then the report of the test's thread, then the abort.
  EXPECT_NE(out.find("---- crash::terminate stdout ----\nbefore terminate\n\nthread 'crash::terminate' ("),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("note: " + kAbortEnding), std::string::npos);
  // The rest of the run is intact.
  EXPECT_NE(out.find("test pass::plain ... ok\n"), std::string::npos);
  EXPECT_NE(out.find("test pass::prints ... ok\n"), std::string::npos);
  EXPECT_NE(out.find("---- fail::panic stdout ----\nabout to fail\n\nthread 'fail::panic' ("),
            std::string::npos);
  // The nine failures are the seven cases of the table, crash::terminate and fail::panic; the two
  // passes are pass::plain and pass::prints. The flaky test was not selected and is the one
  // filtered out, which makes twelve tests in the fixture.
  EXPECT_NE(out.find("test result: FAILED. 2 passed; 9 failed; 0 ignored; 0 measured; 1 filtered out;"),
            std::string::npos)
      << out;
  EXPECT_TRUE(gone_within_a_second(marker)) << "the hanging test's child was left behind";
}

// Runs the same selection in both isolation modes, since reruns must look the same whether an
// attempt gets a process or a thread.
TEST(Reruns, AFlakyTestPassesOnItsSecondAttemptAndIsMarked) {
  for (const std::string isolation : {"process", "thread"}) {
    // A new state directory for each mode keeps what the first run leaves there away from the
    // second. Otherwise the flaky test could find old state and pass on its first attempt.
    auto state = std::move(platform::create_temp_dir().value());
    // Two retries allow three attempts in total. The flaky test stops at the second because it
    // passes there, while fail::panic uses them up.
    const auto result = run_program(
        kFaults, {"--test-threads", "1", "flaky::", "fail::panic", "pass::plain"},
        {{"ITEST_ISOLATION", isolation}, {"ITEST_RETRIES", "2"}, {"FAULTS_STATE_DIR", state.path()}});
    const std::string& out = result.stdout_bytes;
    EXPECT_EQ(result.exit_code, 101u) << isolation;
    EXPECT_NE(out.find("test flaky::second_attempt ... ok (flaky, passed on attempt 2)\n"), std::string::npos)
        << isolation << "\n"
        << out;
    EXPECT_NE(out.find("test pass::plain ... ok\n"), std::string::npos) << isolation;
    // Failed on every attempt: reported once, with the last failure.
    EXPECT_EQ(count_of(out, "fail::panic ... FAILED"), 1) << isolation;
    EXPECT_EQ(count_of(out, "---- fail::panic stdout ----\nabout to fail\n\nthread 'fail::panic' ("), 1)
        << isolation << "\n"
        << out;
    // A flaky pass counts as a pass, so the two are the flaky test and pass::plain. The exit code
    // of 101 comes from fail::panic alone.
    EXPECT_NE(out.find("test result: FAILED. 2 passed; 1 failed;"), std::string::npos) << isolation;
  }
}

// With one retry, both the flaky pass and the lasting failure take two attempts, while pass::plain
// needs one.
TEST(Reruns, JsonCarriesTheAttemptCountOnlyAfterReruns) {
  auto state = std::move(platform::create_temp_dir().value());
  const Env env = {{"ITEST_UNSTABLE", "1"},
                   {"ITEST_ISOLATION", "process"},
                   {"ITEST_RETRIES", "1"},
                   {"FAULTS_STATE_DIR", state.path()}};
  const auto result = run_program(
      kFaults,
      {"-Zunstable-options", "--format", "json", "--test-threads", "1", "flaky::", "fail::", "pass::plain"},
      env);
  const std::string& out = result.stdout_bytes;
  EXPECT_NE(out.find(R"({ "type": "test", "name": "flaky::second_attempt", "event": "ok", "attempts": 2 })"),
            std::string::npos)
      << out;
  // The stdout value is checked at its two ends, here and in the next check, because the text
  // between them holds details such as the thread id that may change.
  EXPECT_NE(out.find(R"("name": "fail::panic", "event": "failed", "stdout": )"), std::string::npos) << out;
  // In a raw string the \n is a backslash and an n, which is how JSON writes a newline inside a
  // string.
  EXPECT_NE(out.find(R"(the check failed\n", "attempts": 2 })"), std::string::npos) << out;
  // The closing brace directly after "ok" is what proves that a test passing at its first attempt
  // gets no "attempts" field.
  EXPECT_NE(out.find(R"({ "type": "test", "name": "pass::plain", "event": "ok" })"), std::string::npos)
      << out;
}

// A thread can't be stopped from outside as a process can, so without isolation the limit ends the
// whole run. The reports must still be complete at that point.
TEST(ThreadModeTimeLimit, EndsTheRunLikeFailFastWithCompleteReports) {
  const std::string marker = unique_marker();
  const auto start = std::chrono::steady_clock::now();
  // With one thread the hanging test comes first in order, so the two pass:: tests are still
  // waiting when the limit strikes.
  const auto result = run_program(kFaults, {"--test-threads", "1", "hang::with_grandchild", "pass::"},
                                  {{"ITEST_TEST_TIMEOUT", "1"}, {"FAULTS_MARKER", marker}});
  const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(result.exit_code, 101u);
  EXPECT_LT(seconds, 10.0);
  const std::string& out = result.stdout_bytes;
  EXPECT_NE(out.find("\nrunning 3 tests\ntest hang::with_grandchild ... FAILED\n\nfailures:\n\n"
                     "---- hang::with_grandchild stdout ----\nstarting a child that sleeps\n"
                     "note: test timed out after 1 s\n"),
            std::string::npos)
      << out;
  EXPECT_EQ(out.find("test pass::"), std::string::npos) << "a test started after the time limit";
  // The two tests that never started appear in no count: one failed and nine filtered out add up
  // to ten of the fixture's twelve.
  EXPECT_NE(out.find("test result: FAILED. 0 passed; 1 failed; 0 ignored; 0 measured; 9 filtered out;"),
            std::string::npos)
      << out;
  EXPECT_TRUE(gone_within_a_second(marker)) << "the timed-out test's child was left behind";

  // In parallel, the test still running when the limit passes is the one reported.
  const auto parallel = run_program(kFaults, {"--test-threads", "2", "hang::sleeps", "pass::plain"},
                                    {{"ITEST_TEST_TIMEOUT", "0.5"}});
  EXPECT_EQ(parallel.exit_code, 101u);
  EXPECT_NE(parallel.stdout_bytes.find("test pass::plain ... ok\n"), std::string::npos)
      << parallel.stdout_bytes;
  // The note repeats a fractional limit as a fraction, not rounded to whole seconds.
  EXPECT_NE(parallel.stdout_bytes.find("note: test timed out after 0.5 s\n"), std::string::npos)
      << parallel.stdout_bytes;
}

// Without isolation a crash takes the process down, but the report files are
// completed on the way out with the test that ended the run failed.
TEST(ThreadModeCrash, ReportFilesAreCompletedWithTheTestThatEndedTheRunFailed) {
  struct Case {
    std::string test;
    std::string ending;
  };
  // The report names the bare ending, so the shared prefix is cut off: "test process ended by
  // signal 11 (SIGSEGV)" becomes "signal 11 (SIGSEGV)". This works only for constants that start
  // with that prefix, which the Windows text for abort does not.
  const std::vector<Case> cases = {
      {"crash::segfault", kSegfaultEnding.substr(std::string("test process ended by ").size())},
      {"crash::terminate", "std::terminate"},
      {"crash::stack_overflow", kOverflowEnding.substr(std::string("test process ended by ").size())},
      {"crash::exit_zero", "exit() called during the test"},
  };
  // Each case gets its own directory, so the count of entries at the end sees the files of this
  // run alone.
  for (const Case& c : cases) {
    auto dir = std::move(platform::create_temp_dir().value());
    const std::string junit = dir.path() + "/report.xml";
    const std::string json = dir.path() + "/report.jsonl";
    // Two of the fixture's twelve tests are selected, hence the 10 filtered out in the last JSON
    // line. The crash comes before pass::plain can start, so that line also shows 0 passed.
    const auto result =
        run_program(kFaults, {"--test-threads", "1", "pass::plain", c.test},
                    {{"ITEST_JUNIT_FILE", junit}, {"ITEST_JSON_FILE", json}, kLetCrashesHappen});
    // An exit() call can still be turned into the normal failure status of 101. A real crash ends
    // the process in its own way, with a code that depends on the platform, so here it must merely
    // be neither success nor an ordinary failed run.
    if (c.test == "crash::exit_zero") {
      EXPECT_EQ(result.exit_code, 101u);
    } else {
      EXPECT_NE(result.exit_code, 0u) << c.test;
      EXPECT_NE(result.exit_code, 101u) << c.test;
    }
    EXPECT_NE(result.stderr_bytes.find("error: the test `" + c.test + "` ended the run (" + c.ending +
                                       "); the report files hold it as failed\n"),
              std::string::npos)
        << c.test << "\n"
        << result.stderr_bytes;
    const std::string xml = read_file(junit);
    // Splits the name at fixed places: "crash::segfault" gives "crash" and "segfault". A case from
    // a module whose name isn't five letters long would be cut wrongly.
    const auto [class_name, name] = std::pair(c.test.substr(0, 5), c.test.substr(7));
    const std::string test_case = "<testcase classname=\"" + class_name + "\" name=\"" + name + "\" time=\"";
    const std::size_t at = xml.find(test_case);
    // Stops the test here because `at` serves as an offset below, which makes no sense when
    // nothing was found. The remaining cases are then skipped too.
    ASSERT_NE(at, std::string::npos) << c.test << "\n" << xml;
    // The time it ran, then the failure.
    EXPECT_NE(xml.find("\"><failure message=\"the process ended during this test: " + c.ending + "\"",
                       at + test_case.size()),
              std::string::npos)
        << c.test << "\n"
        << xml;
    EXPECT_TRUE(xml.ends_with("</testsuite></testsuites>\n")) << c.test << "\n" << xml;
    // The crashing test sorts first: nothing else ran.
    EXPECT_TRUE(read_file(json).ends_with(
        R"({ "type": "suite", "event": "failed", "passed": 0, "failed": 1, "ignored": 0, "measured": 0, )"
        R"("filtered_out": 10 })"
        "\n"))
        << c.test << "\n"
        << read_file(json);
    // Nothing but the two documents: no temporary file is left beside them.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2) << c.test;
  }
}

// exit(0) inside a test would otherwise end the run with status 0: a pass.
TEST(ThreadModeCrash, ATestThatCallsExitFailsTheRun) {
  // One test exits with 0 and the other with 3; both must come out as 101, so the status passed to
  // exit() never becomes that of the run.
  for (const std::string test : {"crash::exit_zero", "crash::exit_three"}) {
    const auto result = run_program(kFaults, {"--test-threads", "1", test});
    EXPECT_EQ(result.exit_code, 101u) << test;
    // No report files are requested here, so the message differs from the one above that mentions
    // them.
    EXPECT_EQ(result.stderr_bytes, "error: the test `" + test + "` called exit() during the run\n") << test;
  }
}

TEST(ForceRunInProcess, OutranksTheIsolationSettingForThatRun) {
  const Env isolated = {{"ITEST_ISOLATION", "process"}, {"ITEST_UNSTABLE", "1"}};
  // In a child, exit() is how that test ended; in this process it ends the run.
  const auto in_child = run_program(kFaults, {"--test-threads", "1", "crash::exit_zero"}, isolated);
  EXPECT_EQ(in_child.exit_code, 101u);
  // The exit code is 101 in both runs, so it can't tell them apart. The message on stderr does: it
  // appears when exit() hits the runner itself.
  EXPECT_EQ(count_of(in_child.stderr_bytes, "called exit() during the run"), 0) << in_child.stderr_bytes;
  const auto forced = run_program(
      kFaults,
      {"-Z", "unstable-options", "--test-threads", "1", "--force-run-in-process", "crash::exit_zero"},
      isolated);
  EXPECT_EQ(forced.exit_code, 101u);
  EXPECT_EQ(forced.stderr_bytes, "error: the test `crash::exit_zero` called exit() during the run\n");
}

// Each numeric setting has two messages, one for text that isn't an accepted number and one for a
// number out of range. "0" counts as malformed, since the time must be greater than 0, while
// "0.0009" is well formed but too small.
TEST(Settings, BadValuesEndTheRunWithOneErrorLine) {
  const std::string malformed_time = "a number of seconds greater than 0, such as 30 or 0.5";
  const std::string time_range = "a number of seconds from 0.001 to 86400 (a day)";
  const std::string malformed_count = "a whole number of reruns, such as 2";
  const std::string count_range = "at most 100 reruns";
  // 4294967295 is the largest unsigned 32-bit value and the last entry doesn't fit in 64 bits.
  // Both must be refused as too many, neither wrapping round to a small count nor being called
  // malformed.
  const struct {
    std::string name, value, wanted;
  } cases[] = {
      {"ITEST_ISOLATION", "fork", "`process` or `thread`"},
      {"ITEST_TEST_TIMEOUT", "0", malformed_time},
      {"ITEST_TEST_TIMEOUT", "-1", malformed_time},
      {"ITEST_TEST_TIMEOUT", "1e3", malformed_time},
      {"ITEST_TEST_TIMEOUT", " 2", malformed_time},
      {"ITEST_TEST_TIMEOUT", "2.", malformed_time},
      {"ITEST_TEST_TIMEOUT", "0.0009", time_range},
      {"ITEST_TEST_TIMEOUT", "86400.5", time_range},
      {"ITEST_TEST_TIMEOUT", "1000000000000", time_range},
      {"ITEST_RETRIES", "x", malformed_count},
      {"ITEST_RETRIES", "-1", malformed_count},
      {"ITEST_RETRIES", "101", count_range},
      {"ITEST_RETRIES", "4294967295", count_range},
      {"ITEST_RETRIES", "99999999999999999999999", count_range},
  };
  for (const auto& [name, value, wanted] : cases) {
    const auto result = run_program(kFaults, {"pass::plain"}, {{name, value}});
    EXPECT_EQ(result.exit_code, 101u) << name << "=" << value;
    // Empty stdout shows that the setting is refused before the run prints its first line.
    EXPECT_EQ(result.stdout_bytes, "") << name << "=" << value;
    EXPECT_EQ(result.stderr_bytes,
              "error: the setting " + name + " has the value `" + value + "`; it should be " + wanted + "\n");
  }
}

// Thread ids in panic reports are numbered per process.
std::string normalised(std::string report) {
  // Replaces what differs between two equal runs with fixed words: "finished in 0.03s" becomes
  // "finished in <time>". The time attributes of the junit format are left alone, so both runs
  // have to print the same ones.
  report = std::regex_replace(report, std::regex(R"(finished in \d+\.\d\ds)"), "finished in <time>");
  report = std::regex_replace(report, std::regex(R"("exec_time": [0-9.]+)"), R"("exec_time": <time>)");
  report = std::regex_replace(report, std::regex(R"( <\d+\.\d{3}s>)"), " <time>");
  // Keeps the thread's name and replaces just the number, so "thread 'fail::panic' (7)" becomes
  // "thread 'fail::panic' (<id>)" and a wrong name still shows up as a difference.
  return std::regex_replace(report, std::regex(R"(thread '([^']*)' \(\d+\))"), "thread '$1' (<id>)");
}

// Uses the run inside one process as the expected result for the isolated one, so the reports are
// compared whole without a stored copy. One test at a time keeps the order of the lines the same
// in both.
TEST(ProcessIsolation, TheShowcaseReportsMatchTheInProcessRun) {
  const std::vector<std::string> selection = {
      "--test-threads", "1",       "pass::",  "fail::", "ignored::plain", "ignored::with_message",
      "panic::",        "names::", "kinds::", "doc_",   "bench::never"};
  // The first element names its type because the element type of the list can't be deduced from
  // bare braces; the others follow it.
  for (const std::vector<std::string>& format : {std::vector<std::string>{},
                                                 {"-q"},
                                                 {"-Zunstable-options", "--format", "json"},
                                                 {"-Zunstable-options", "--format", "junit"},
                                                 {"--show-output", "--report-time", "-Zunstable-options"}}) {
    std::vector<std::string> args = selection;
    args.insert(args.end(), format.begin(), format.end());
    const auto in_process = run_program(kShowcase, args, {{"ITEST_UNSTABLE", "1"}});
    const auto isolated =
        run_program(kShowcase, args, {{"ITEST_UNSTABLE", "1"}, {"ITEST_ISOLATION", "process"}});
    // The last argument tells the formats apart in failure messages, such as "json" or "-q"; the
    // plain run has none and is called "pretty".
    const std::string label = format.empty() ? "pretty" : format.back();
    EXPECT_EQ(isolated.exit_code, in_process.exit_code) << label;
    EXPECT_EQ(normalised(isolated.stdout_bytes), normalised(in_process.stdout_bytes)) << label;
    EXPECT_EQ(isolated.stderr_bytes, in_process.stderr_bytes) << label;
  }
}

// The test that ends the process takes only itself down; tests run with
// --include-ignored run in their child too.
TEST(ProcessIsolation, AWholeRunWithATerminatingTestGivesACompleteDocument) {
  const auto result = run_program(
      kShowcase, {"-Zunstable-options", "--format", "junit", "--include-ignored", "--test-threads", "1"},
      {{"ITEST_UNSTABLE", "1"}, {"ITEST_ISOLATION", "process"}, {"ITEST_STACK_SIZE", "33554432"}});
  const std::string& xml = result.stdout_bytes;
  EXPECT_EQ(result.exit_code, 101u);
  // rfind with position 0 looks only at the start of the text, so this checks the prefix without
  // searching the whole document.
  EXPECT_EQ(xml.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?><testsuites>", 0), 0u) << xml;
  EXPECT_TRUE(xml.ends_with("</testsuite></testsuites>\n")) << xml;
  EXPECT_NE(xml.find("<testcase classname=\"ignored\" name=\"terminates\" time=\"0\"><failure message=\"" +
                     kAbortEnding + "\""),
            std::string::npos)
      << xml;
  // A self-closing element means a pass, since a failure would be nested inside it.
  EXPECT_NE(xml.find("<testcase classname=\"stack\" name=\"large\" time=\"0\"/>"), std::string::npos) << xml;
}

TEST(ProcessIsolation, BenchmarksRunInTheirChildAsInBenchmarkMode) {
  const auto result = run_program(kShowcase, {"--bench", "bench::"}, {{"ITEST_ISOLATION", "process"}});
  const std::string& out = result.stdout_bytes;
  EXPECT_EQ(result.exit_code, 101u);
  // The figures change from run to run, so the pattern checks just their form: digits with commas
  // and two decimals.
  EXPECT_TRUE(
      std::regex_search(out, std::regex(R"(test bench::arithmetic +\.\.\. bench: +[0-9,]+\.\d\d ns/iter)")))
      << out;
  EXPECT_NE(out.find("test bench::never_iterates ... bench:           0.00 ns/iter (+/- 0.00)\n"),
            std::string::npos)
      << out;
  // Names are padded to the longest one selected: bench::panics has 13 characters and gets eight
  // more spaces to match the 21 of bench::never_iterates.
  EXPECT_NE(out.find("test bench::panics         ... FAILED\n"), std::string::npos) << out;
  // A failing test is reported under a thread named after it, but a benchmark panics in 'main'
  // with the id 1, so the text can be checked literally.
  EXPECT_NE(out.find("thread 'main' (1) panicked at "), std::string::npos) << out;
}

}  // namespace
