// Black-box tests of a run interrupted from its Windows console while a test hangs holding a
// home and a child of its own: the report files are completed with the test failed, nothing is
// left running or on disk, one line names the test, and the program exits with
// STATUS_CONTROL_C_EXIT. The Ctrl-C reaches the run alone, which ends what it started. The same
// at earlier moments of a run. The console_interrupter helper gives the run a console of its own,
// delivers the event there at the moment the test names, and says when a process of the run
// outlived it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "e2e/escapes_run.h"
#include "e2e/fixtures/console_interrupter_exit.h"
#include "platform/process_ids.h"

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

// Every path below `dir`, one a line.
std::string tree_of(const std::string& dir) {
  std::string tree;
  std::error_code error;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir, error))
    tree += entry.path().string() + "\n";
  return tree;
}

// The processes of a run (each leaves its id in `pids`) that still run after a few seconds:
// generous, as an ended process is gone within milliseconds even on a loaded machine.
std::vector<std::string> processes_still_running(const std::string& pid_dir) {
  const auto running = [&] {
    std::vector<std::string> found;
    for (const std::string& id : entries_of(pid_dir)) {
      if (platform::process_is_running(std::stoull(id))) found.push_back(id);
    }
    return found;
  };
  for (int i = 0; i < 50 && !running().empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  return running();
}

// A Ctrl-C at an early moment of a run with report files open: the run never reads as passed
// and never runs on to its end, each report file is whole or absent, and nothing it made is left,
// neither on disk nor running. The moments: as the program's `main` starts (the program exists
// for the console only once Wine has loaded it: an event before that reaches nobody), during the
// first tests, and while a test holds a home and a child; a few runs of each, as an event can
// meet the run at any point in between.
TEST(ConsoleEvents, AnEarlyCtrlCEndsTheRunAndLeavesNothing) {
  struct Moment {
    std::string name;
    std::string when;  // relative to the run's folder, for console_interrupter
  };
  const Moment moments[] = {
      {"as main starts", "pids"},
      {"during the first tests", "pids+100"},
      {"later in the first tests", "pids+250"},
      {"as the last tests start", "pids+400"},
      {"while a test holds a home and a child", "work/sleeper.pid"},
  };
  constexpr int kRunsPerMoment = 3;
  // Now and then, on a busy machine, Wine does not end a program that was interrupted as it
  // started, although the program has done all it does on the way out and printed its line.
  // Such a run, held by Wine and not by the program, is made again; a few at most.
  int runs_held_by_wine = 0;
  for (const Moment& moment : moments) {
    for (const Mode& mode : kModes) {
      for (int attempt = 0; attempt < kRunsPerMoment; ++attempt) {
        SCOPED_TRACE(moment.name + ", " + mode.name + " mode, run " + std::to_string(attempt + 1));
        FixtureRun run;
        const std::string pids = run.dir.path() + "/pids";
        std::filesystem::create_directory(pids);
        const auto started = std::chrono::steady_clock::now();
        run.start(mode, {"--test-threads", "1", "early::", "hold::home_and_sleeper"},
                  {{"ITEST_JUNIT_FILE", "junit.xml"},
                   {"ITEST_JSON_FILE", "events.json"},
                   {"ITEST_HTML_FILE", "page.html"},
                   {"ESCAPES_PROCESS_DIR", pids}},
                  {kInterrupter, run.dir.path() + "/" + moment.when});
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
        if (run.result.exit_code == console_interrupter::kHungExit &&
            run.result.stderr_bytes.starts_with("error: interrupted by Ctrl-C; ") && runs_held_by_wine < 2) {
          ++runs_held_by_wine;
          std::printf("note: Wine did not end the program after its line (%s, %s mode): run again\n",
                      moment.name.c_str(), mode.name.c_str());
          --attempt;
          continue;
        }
        EXPECT_EQ(run.result.exit_code, kControlCExit) << run.result.stdout_bytes << run.result.stderr_bytes;
        EXPECT_TRUE(run.result.stderr_bytes.starts_with("error: interrupted by Ctrl-C; "))
            << run.result.stderr_bytes;
        // Whole: each document's end, and the start of the event stream's last line.
        struct Document {
          std::string name, last_line_start, end;
        };
        const Document documents[] = {
            {"junit.xml", "", "</testsuites>\n"},
            {"events.json", "{ \"type\": \"suite\", \"event\": \"failed\", ", " }\n"},
            {"page.html", "", "</html>\n"}};
        std::vector<std::string> names = {"tmp", "work", "pids"};
        for (const Document& document : documents) {
          names.push_back(document.name);
          if (!std::filesystem::exists(run.dir.path() + "/" + document.name)) continue;
          const std::string text = run.file(document.name);
          const std::string last_line = text.substr(text.rfind('\n', text.size() - 2) + 1);
          EXPECT_TRUE(text.ends_with(document.end) && last_line.starts_with(document.last_line_start))
              << document.name << ":\n"
              << text;
        }
        for (const std::string& entry : entries_of(run.dir.path())) {
          EXPECT_NE(std::find(names.begin(), names.end(), entry), names.end()) << entry;
        }
        EXPECT_EQ(entries_of(run.dir.path() + "/tmp"), std::vector<std::string>{})
            << "left in tmp:\n"
            << tree_of(run.dir.path() + "/tmp") << "the run took " << elapsed.count() << " ms; its errors:\n"
            << run.result.stderr_bytes;
        EXPECT_EQ(processes_still_running(pids), std::vector<std::string>{});
        EXPECT_EQ(run.result.stderr_bytes.find("outlived it"), std::string::npos) << run.result.stderr_bytes;
        EXPECT_FALSE(std::filesystem::exists(run.sleeper_pid_file() + ".event"));
      }
    }
  }
}

}  // namespace
