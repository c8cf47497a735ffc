// Black-box tests of a run interrupted from its Windows console while a test hangs holding a
// home and a child of its own: the report files are completed with the test failed, nothing is
// left running or on disk, one line names the test, and the program exits with
// STATUS_CONTROL_C_EXIT. The Ctrl-C reaches the run alone, which ends what it started. The
// console_interrupter helper gives the run a console of its own and delivers the event there once the test's
// child runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/escapes_run.h"

namespace {

using e2e::entries_of;
using e2e::expect_interrupted_run_reports;
using e2e::FixtureRun;
using e2e::kModes;
using e2e::Mode;

const std::string kInterrupter = CONSOLE_INTERRUPTER_PATH;
constexpr std::uint32_t kControlCExit = 0xC000013A;

TEST(ConsoleEvents, ACtrlCCompletesTheReportsAndLeavesNothing) {
  for (const Mode& mode : kModes) {
    SCOPED_TRACE(mode.name + " mode");
    FixtureRun run;
    run.start(mode, {"--test-threads", "1", "hold::home_and_sleeper"},
              {{"ITEST_JUNIT_FILE", "junit.xml"},
               {"ITEST_JSON_FILE", "events.json"},
               {"ITEST_HTML_FILE", "page.html"}},
              {kInterrupter, run.sleeper_pid_file()});
    EXPECT_EQ(run.result.exit_code, kControlCExit) << run.result.stdout_bytes << run.result.stderr_bytes;
    expect_interrupted_run_reports(run, "Ctrl-C", "hold::home_and_sleeper", 10);
    EXPECT_TRUE(run.file("page.html").ends_with("</html>\n"));
    EXPECT_EQ(entries_of(run.dir.path()),
              (std::vector<std::string>{"events.json", "junit.xml", "page.html", "tmp", "work"}));
    EXPECT_EQ(entries_of(run.dir.path() + "/tmp"), std::vector<std::string>{});
    EXPECT_TRUE(run.sleeper_ended_within_a_second());
    // The sleeper, in a console process group of its own, never saw the Ctrl-C: the run ended it.
    EXPECT_FALSE(std::filesystem::exists(run.sleeper_pid_file() + ".event"));
  }
}

}  // namespace
