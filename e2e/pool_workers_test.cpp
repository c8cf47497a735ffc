// Black-box tests of the pool of workers (ITEST_WORKERS=pool): a run gives the report the thread
// mode gives, a test finds nothing of the one its worker ran before but the thread-local state the
// thread itself keeps, the thread carries the running test's name, and a worker left at a time
// limit never runs another test.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/run_program.h"

namespace {

using e2e::Env;
using e2e::run_program;

const std::string kPoolWorkers = POOL_WORKERS_PATH;
const std::string kShowcase = SHOWCASE_PATH;
const Env kPool = {{"ITEST_WORKERS", "pool"}};

// The run time, and the thread ids of the panic reports: in the pool they are the workers'.
std::string without_ids_and_time(const std::string& report) {
  const std::string timeless =
      std::regex_replace(report, std::regex(R"(finished in \d+\.\d\ds)"), "finished in <time>");
  return std::regex_replace(timeless, std::regex(R"(' \(\d+\) panicked)"), "' (<id>) panicked");
}

std::set<std::string> panic_report_ids(const std::string& report) {
  std::set<std::string> ids;
  const std::regex id(R"(' \((\d+)\) panicked)");
  for (std::sregex_iterator it(report.begin(), report.end(), id), end; it != end; ++it) ids.insert((*it)[1]);
  return ids;
}

std::vector<std::string> sorted_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::sort(lines.begin(), lines.end());
  return lines;
}

const std::vector<std::string> kMixedSelection = {
    "--test-threads", "1",       "pass::",  "fail::", "ignored::plain", "ignored::with_message",
    "panic::",        "names::", "kinds::", "doc_",   "bench::never"};

TEST(PoolWorkers, ARunGivesTheThreadModesReport) {
  // One thread: the same bytes but for the thread ids, all of them the one worker's.
  const auto threads = run_program(kShowcase, kMixedSelection);
  const auto pool = run_program(kShowcase, kMixedSelection, kPool);
  EXPECT_EQ(pool.exit_code, threads.exit_code);
  EXPECT_EQ(without_ids_and_time(pool.stdout_bytes), without_ids_and_time(threads.stdout_bytes));
  EXPECT_EQ(pool.stderr_bytes, threads.stderr_bytes);
  EXPECT_EQ(panic_report_ids(pool.stdout_bytes).size(), 1u) << pool.stdout_bytes;
  EXPECT_GT(panic_report_ids(threads.stdout_bytes).size(), 1u);
  // Four threads: the same lines, in the order the tests finish.
  std::vector<std::string> four = kMixedSelection;
  four[1] = "4";
  const auto threads_four = run_program(kShowcase, four);
  const auto pool_four = run_program(kShowcase, four, kPool);
  EXPECT_EQ(pool_four.exit_code, threads_four.exit_code);
  // The backtrace hint comes with the process's first panic, which on four threads may be a
  // should-panic test's, whose report is not shown: the line is there or not in either mode.
  const auto without_hint = [](const std::string& report) {
    return std::regex_replace(report, std::regex("note: run with `ITEST_BACKTRACE=1`[^\n]*\n"), "");
  };
  const auto pool_lines = sorted_lines(without_hint(without_ids_and_time(pool_four.stdout_bytes)));
  const auto thread_lines = sorted_lines(without_hint(without_ids_and_time(threads_four.stdout_bytes)));
  std::vector<std::string> only_pool, only_threads;
  std::set_difference(pool_lines.begin(), pool_lines.end(), thread_lines.begin(), thread_lines.end(),
                      std::back_inserter(only_pool));
  std::set_difference(thread_lines.begin(), thread_lines.end(), pool_lines.begin(), pool_lines.end(),
                      std::back_inserter(only_threads));
  EXPECT_EQ(only_pool, std::vector<std::string>{}) << pool_four.stdout_bytes;
  EXPECT_EQ(only_threads, std::vector<std::string>{}) << threads_four.stdout_bytes;
}

TEST(PoolWorkers, NothingOfAFailedTestCarriesOverToTheNextOnItsWorker) {
  const std::vector<std::string> args = {"--test-threads", "1", "carry::"};
  const auto pool = run_program(kPoolWorkers, args, kPool);
  const auto threads = run_program(kPoolWorkers, args);
  EXPECT_EQ(pool.exit_code, 101u);
  EXPECT_EQ(without_ids_and_time(pool.stdout_bytes), without_ids_and_time(threads.stdout_bytes));
  const std::string& report = pool.stdout_bytes;
  const auto b = report.find("---- carry::b_follows stdout ----\noutput of b\n");
  ASSERT_NE(b, std::string::npos) << report;
  const std::string b_section = report.substr(b, report.find("\n\nfailures:\n", b) - b);
  EXPECT_EQ(b_section.find("output of a"), std::string::npos) << b_section;
  EXPECT_EQ(b_section.find("opened by"), std::string::npos) << b_section;
  EXPECT_EQ(b_section.find("checks failed"), std::string::npos) << b_section;  // its one check only
}

TEST(PoolWorkers, TheWorkerKeepsItsThreadLocalStateAndCarriesTheRunningTestsName) {
  const std::vector<std::string> args = {"--test-threads", "1", "--show-output", "tls::"};
  const auto pool = run_program(kPoolWorkers, args, kPool);
  const auto threads = run_program(kPoolWorkers, args);
  ASSERT_EQ(pool.exit_code, 0u) << pool.stdout_bytes << pool.stderr_bytes;
  const std::regex named(R"(thread name: (.*)\n)");
  std::smatch thread_name;
  ASSERT_TRUE(std::regex_search(threads.stdout_bytes, thread_name, named)) << threads.stdout_bytes;
  // A system without thread names (old Windows) names neither.
  const std::string first = thread_name[1].str().empty() ? "" : "tls::first";
  const std::string second = thread_name[1].str().empty() ? "" : "tls::second";
  for (const auto& [report, count] :
       {std::pair{pool.stdout_bytes, "2"}, std::pair{threads.stdout_bytes, "1"}}) {
    EXPECT_NE(
        report.find("---- tls::first stdout ----\ntests on this thread: 1\nthread name: " + first + "\n"),
        std::string::npos)
        << report;
    EXPECT_NE(report.find("---- tls::second stdout ----\ntests on this thread: " + std::string(count) +
                          "\nthread name: " + second + "\n"),
              std::string::npos)
        << report;
  }
}

TEST(PoolWorkers, AWorkerLeftAtATimeLimitNeverRunsAnotherTest) {
  // Round 1: the first test hangs on worker 1 and the run gives up on it. Round 2 starts its own
  // worker while worker 1 still hangs.
  Env env = kPool;
  env.insert(env.end(), {{"ITEST_REPEAT", "2"}, {"ITEST_TEST_TIMEOUT", "0.5"}});
  const auto result = run_program(kPoolWorkers, {"--test-threads", "1", "--show-output", "limit::"}, env);
  EXPECT_EQ(result.exit_code, 101u);
  const std::string& report = result.stdout_bytes;
  EXPECT_NE(report.find("---- limit::a_hangs_once stdout ----\nworker 1\nnote: "), std::string::npos)
      << report;
  EXPECT_NE(report.find("---- limit::a_hangs_once stdout ----\nworker 2\n\n"), std::string::npos) << report;
  EXPECT_NE(report.find("---- limit::b_after stdout ----\nworker 2\n\n"), std::string::npos) << report;
  EXPECT_EQ(report.find("worker 1"), report.rfind("worker 1")) << report;
  EXPECT_NE(report.find("repeated: 2 rounds, 1 failed"), std::string::npos) << report;
}

}  // namespace
