// Black-box tests of the ways out of a run that are not crashes: exits that must not read as
// success, signals a test raises, a test's change of directory, processes that leave the
// process group, bad path settings. Each runs in both modes and judges status, message, report
// files, leftover processes and leftover files.
// Black-box tests of the ways out of a run that are not crashes: exits that must not read as
// success, signals a test raises, a test's change of directory, processes that leave the
// process group, tests that hang holding a home until the time limit, closed output streams, bad
// path settings. Each runs in both modes and judges status, message, report files, leftover
// processes and leftover files. Interruptions from a Windows console: console_events_test.cpp.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "e2e/escapes_run.h"

namespace {

using e2e::entries_of;
using e2e::Env;
using e2e::expect_interrupted_run_reports;
using e2e::FixtureRun;
using e2e::kModes;
using e2e::Mode;
using e2e::read_file;

#ifndef _WIN32
// The processes (id and program name) that carry the run's marker in their environment: the
// run and everything it started, which inherit it.
std::vector<std::pair<std::string, std::string>> processes_with_marker(const std::string& marker) {
  std::vector<std::pair<std::string, std::string>> found;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string pid = entry.path().filename();
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    if (read_file(entry.path() / "environ").find("ESCAPES_MARKER=" + marker + '\0') == std::string::npos)
      continue;
    const std::string cmdline = read_file(entry.path() / "cmdline");
    found.emplace_back(pid, cmdline.substr(0, cmdline.find('\0')));
  }
  return found;
}

bool sleeper_running(const std::string& marker) {
  for (const auto& [pid, program] : processes_with_marker(marker)) {
    if (program == "sleep") return true;
  }
  return false;
}

// The fields of /proc/PID/stat after the name: state, parent, process group.
struct ProcessLinks {
  std::string state, parent, group;
};
ProcessLinks links_of(const std::string& pid) {
  const std::string stat = read_file("/proc/" + pid + "/stat");
  std::istringstream fields(stat.substr(std::min(stat.size(), stat.rfind(") ") + 2)));
  ProcessLinks links;
  fields >> links.state >> links.parent >> links.group;
  return links;
}

// The id of the run itself: the one process of the marker that this test program started.
std::string run_with_marker(const std::string& marker) {
  const std::string parent = std::to_string(platform::current_process_id());
  for (const auto& [pid, program] : processes_with_marker(marker)) {
    if (links_of(pid).parent == parent) return pid;
  }
  return "";
}
#endif

// Nothing the run started is still running: on Linux no process carries its marker (SIGKILL
// takes effect soon after it is sent, not at once); elsewhere the sleeper, if one was started,
// has ended.
bool nothing_left_within_a_second(const FixtureRun& run) {
#ifdef _WIN32
  return !std::filesystem::exists(run.sleeper_pid_file()) || run.sleeper_ended_within_a_second();
#else
  for (int i = 0; i < 20 && !processes_with_marker(run.marker).empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return processes_with_marker(run.marker).empty();
#endif
}

TEST(Escapes, NoWayOutReadsAsSuccessOrLeavesAnythingBehind) {
  struct Case {
    std::string test;
    std::uint32_t thread_status, process_status;
    std::string thread_stderr;  // a part of it; the isolated run names the failure in its report
    Env env = {};
  };
  const Case cases[] = {
      {"cwd::changes_directory", 0, 0, ""},
      // A test that hangs holding a home and a child until the time limit: the home is removed
      // and the child ended (in isolation by the test's process when asked to end, or by the run
      // with the process tree).
      {"hold::home_and_sleeper", 101, 101, "", {{"ITEST_TEST_TIMEOUT", "1"}}},
#ifndef _WIN32
      {"exit::quick_exit_zero", 101, 101,
       "error: the test `exit::quick_exit_zero` ended the run (quick_exit() called during the test); "
       "the report files hold it as failed\n"},
      // Raised on a thread of the test: the run is interrupted as by a SIGTERM from outside. In
      // isolation it ends the test's own process, which fails the test.
      {"signal::raise_sigterm", 128 + 15, 101, "error: interrupted by SIGTERM; tests still running: "},
      {"signal::child_state", 0, 0, ""},
      // Processes that left the process group, or a test that hangs with a child of its own
      // until the time limit: nothing is left running.
      {"leave::detached_sleeper", 0, 0, ""},
      {"leave::hang_after_sleeper", 101, 101, "", {{"ITEST_TEST_TIMEOUT", "1"}}},
#endif
  };
  for (const Case& c : cases) {
    for (const Mode& mode : kModes) {
      SCOPED_TRACE(c.test + " in " + mode.name + " mode");
      FixtureRun run;
      Env env = {{"ITEST_JUNIT_FILE", "junit.xml"}, {"ITEST_JSON_FILE", "events.json"}};
      env.insert(env.end(), c.env.begin(), c.env.end());
      run.start(mode, {"--test-threads", "1", c.test}, env);
      const bool in_thread = mode.name == "thread";
      EXPECT_EQ(run.result.exit_code, in_thread ? c.thread_status : c.process_status)
          << run.result.stderr_bytes;
      if (in_thread) {
        EXPECT_NE(run.result.stderr_bytes.find(c.thread_stderr), std::string::npos)
            << run.result.stderr_bytes;
      }
      // The report files are whole and in place where the run started, even after a chdir.
      const std::string junit = run.file("junit.xml");
      EXPECT_TRUE(junit.ends_with("</testsuites>\n")) << junit;
      const bool passes = c.process_status == 0;
      EXPECT_NE(junit.find(passes ? "<testcase" : "<failure"), std::string::npos) << junit;
      EXPECT_NE(run.file("events.json").find("\"type\": \"suite\""), std::string::npos);
      EXPECT_EQ(entries_of(run.dir.path()),
                (std::vector<std::string>{"events.json", "junit.xml", "tmp", "work"}));
      EXPECT_EQ(entries_of(run.dir.path() + "/tmp"), std::vector<std::string>{});
      EXPECT_TRUE(nothing_left_within_a_second(run));
    }
  }
}

#ifndef _WIN32
// Starts a test that hangs with a sleeper of its own, sends the run `signal` once the sleeper
// runs, and waits for the run's end.
void signal_a_hanging_run(FixtureRun& run, const Mode& mode, Env env, const std::string& signal) {
  run.start_in_background(mode, {"--test-threads", "1", "leave::hang_after_sleeper"}, std::move(env));
  for (int i = 0; i < 200 && !sleeper_running(run.marker); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  EXPECT_TRUE(sleeper_running(run.marker));
  const std::string pid = run_with_marker(run.marker);
  EXPECT_NE(pid, "");
  platform::Command kill;
  kill.program = "kill";
  kill.args = {signal, pid};
  if (!pid.empty()) {
    EXPECT_TRUE(platform::run_and_collect(kill).ok());
  }
  run.join();
}

// SIGTERM from outside while a test hangs with a child of its own: the report files are
// completed with the test failed, nothing is left running or on disk, and the program dies of
// the signal.
TEST(Escapes, AnInterruptedRunCompletesItsReportsAndLeavesNothing) {
  for (const Mode& mode : kModes) {
    SCOPED_TRACE(mode.name + " mode");
    FixtureRun run;
    signal_a_hanging_run(run, mode, {{"ITEST_JUNIT_FILE", "junit.xml"}, {"ITEST_JSON_FILE", "events.json"}},
                         "-TERM");
    EXPECT_EQ(run.result.signal, 15);
    expect_interrupted_run_reports(run, "SIGTERM", "leave::hang_after_sleeper", 19);
    EXPECT_EQ(entries_of(run.dir.path()),
              (std::vector<std::string>{"events.json", "junit.xml", "tmp", "work"}));
    EXPECT_EQ(entries_of(run.dir.path() + "/tmp"), std::vector<std::string>{});
    EXPECT_TRUE(nothing_left_within_a_second(run));
  }
}

// The processes of the run still running a second after its end, but for the sleepers that its
// test left in the background with no tie to the run, which are ended here.
std::vector<std::string> run_processes_left_but_sleepers(const FixtureRun& run) {
  platform::Command kill;
  kill.program = "kill";
  const auto left_now = [&] {
    std::vector<std::string> left;
    for (const auto& [id, program] : processes_with_marker(run.marker)) {
      if (program == "sleep") {
        kill.args = {"-KILL", id};
        (void)platform::run_and_collect(kill);
      } else {
        left.push_back(id + " " + program);
      }
    }
    return left;
  };
  for (int i = 0; i < 20 && !left_now().empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return left_now();
}

// The run itself is killed while a test hangs: nothing of the run stays running, in isolation
// neither the test's process nor the one that forks the test processes.
TEST(Escapes, AKilledRunLeavesNothingRunning) {
  for (const Mode& mode : kModes) {
    SCOPED_TRACE(mode.name + " mode");
    FixtureRun run;
    signal_a_hanging_run(run, mode, {}, "-KILL");
    EXPECT_EQ(run.result.signal, 9);
    EXPECT_EQ(run_processes_left_but_sleepers(run), std::vector<std::string>{});
    EXPECT_TRUE(nothing_left_within_a_second(run));
  }
}

// A fatal signal that no test's thread caused: another process sends it while a test hangs, or
// a thread that runs no test raises it after its test passed. The run completes its reports with
// the tests still running failed, blames none of them, and dies of the signal (it once went on
// with its reports closed and hung, or passed).
TEST(Escapes, AFatalSignalFromElsewhereBlamesNoTestAndEndsTheRun) {
  const std::string report_line = "; the report files hold the tests still running as failed\n";
  const struct {
    std::string signal;
    int number;
    std::string name;
  } signals[] = {{"-SEGV", 11, "SIGSEGV"},
                 {"-BUS", 7, "SIGBUS"},
                 {"-FPE", 8, "SIGFPE"},
                 {"-ILL", 4, "SIGILL"},
                 {"-ABRT", 6, "SIGABRT"}};
  for (const auto& signal : signals) {
    for (const Mode& mode : kModes) {
      SCOPED_TRACE(signal.signal + " in " + mode.name + " mode");
      FixtureRun run;
      signal_a_hanging_run(run, mode, {{"ITEST_JUNIT_FILE", "junit.xml"}}, signal.signal);
      EXPECT_EQ(run.result.signal, signal.number);
      const std::string cause =
          "signal " + std::to_string(signal.number) + " (" + signal.name + "), sent by another process";
      EXPECT_EQ(run.result.stderr_bytes, "error: the run ended (" + cause + ")" + report_line);
      const std::string junit = run.file("junit.xml");
      EXPECT_NE(junit.find("<failure message=\"the process ended: " + cause + "\""), std::string::npos)
          << junit;
      EXPECT_TRUE(junit.ends_with("</testsuites>\n")) << junit;
      EXPECT_EQ(run_processes_left_but_sleepers(run), std::vector<std::string>{});
    }
  }
  FixtureRun run;
  run.start(kModes[0], {"--test-threads", "1", "fatal::"}, {{"ITEST_JUNIT_FILE", "junit.xml"}});
  EXPECT_EQ(run.result.signal, 11);
  const std::string cause = "signal 11 (SIGSEGV), on a thread that runs no test";
  EXPECT_EQ(run.result.stderr_bytes, "error: the run ended (" + cause + ")" + report_line);
  const std::string junit = run.file("junit.xml");
  const std::size_t sleeper = junit.find("name=\"b_sleeps\"");
  EXPECT_NE(junit.find("\"><failure message=\"the process ended: " + cause, sleeper), std::string::npos)
      << junit;
  EXPECT_NE(junit.find("failures=\"1\" tests=\"2\""), std::string::npos) << junit;
}

// The server that forks the test processes of an isolated run is stopped (SIGSTOP) while a test
// runs: the next test's process is started without it once the wait for the server is past its
// bound (the run once waited for good).
TEST(Escapes, AStoppedForkServerIsGivenUp) {
  FixtureRun run;
  run.start_in_background(kModes[1], {"--test-threads", "1", "server::"}, {});
  // The server: the run's child that stays in the run's process group (the guardian and the
  // test processes have groups of their own).
  std::string server;
  for (int i = 0; i < 400 && server.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
    const std::string pid = run_with_marker(run.marker);
    for (const auto& [id, program] : processes_with_marker(run.marker)) {
      if (!pid.empty() && links_of(id).parent == pid && links_of(id).group == links_of(pid).group)
        server = id;
    }
  }
  ASSERT_NE(server, "");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  platform::Command stop;
  stop.program = "kill";
  stop.args = {"-STOP", server};
  EXPECT_TRUE(platform::run_and_collect(stop).ok());
  run.join();
  EXPECT_EQ(run.result.exit_code, 0u) << run.result.stdout_bytes << run.result.stderr_bytes;
  EXPECT_NE(run.result.stdout_bytes.find("test server::b_passes ... ok\n"), std::string::npos)
      << run.result.stdout_bytes;
  EXPECT_TRUE(nothing_left_within_a_second(run));
}

// A test forks a child that exits (through the runner's exit hooks, or its own way out): the
// child leaves the run's home, premature-exit file and report files alone, and the run goes on.
TEST(Escapes, AForkedChildLeavesTheRunsFilesAlone) {
  for (const Mode& mode : kModes) {
    SCOPED_TRACE(mode.name + " mode");
    FixtureRun run;
    run.start(mode, {"--test-threads", "1", "fork::"},
              {{"ITEST_JUNIT_FILE", "junit.xml"},
               {"ITEST_JSON_FILE", "events.json"},
               {"TEST_PREMATURE_EXIT_FILE", "premature"}});
    EXPECT_EQ(run.result.exit_code, 0u) << run.result.stdout_bytes << run.result.stderr_bytes;
    const std::string junit = run.file("junit.xml");
    EXPECT_TRUE(junit.ends_with("</testsuites>\n")) << junit;
    EXPECT_NE(junit.find("tests=\"2\""), std::string::npos) << junit;
    EXPECT_EQ(junit.find("<failure"), std::string::npos) << junit;
    EXPECT_NE(run.file("events.json").find(R"("type": "suite", "event": "ok", "passed": 2)"),
              std::string::npos)
        << run.file("events.json");
    EXPECT_EQ(entries_of(run.dir.path()),
              (std::vector<std::string>{"events.json", "junit.xml", "tmp", "work"}));
    EXPECT_EQ(entries_of(run.dir.path() + "/tmp"), std::vector<std::string>{});
  }
}

#endif

// The child process of an isolated test goes the runner's own way out while it holds a home: it
// removes only what it made, so the next test's process still finds the run's premature-exit
// file, and the run completes its reports and removes that file itself.
TEST(Escapes, AnIsolatedTestsProcessLeavesTheRunsFilesAlone) {
  FixtureRun run;
  run.start(kModes[1], {"--test-threads", "1", "isolated::"},
            {{"ITEST_JUNIT_FILE", "junit.xml"}, {"TEST_PREMATURE_EXIT_FILE", "premature"}});
  EXPECT_EQ(run.result.exit_code, 101u) << run.result.stdout_bytes << run.result.stderr_bytes;
  EXPECT_NE(run.result.stdout_bytes.find("test isolated::b_finds_the_premature_exit_file ... ok\n"),
            std::string::npos)
      << run.result.stdout_bytes;
  const std::string junit = run.file("junit.xml");
  EXPECT_TRUE(junit.ends_with("</testsuites>\n")) << junit;
  EXPECT_NE(junit.find("failures=\"1\" tests=\"2\""), std::string::npos) << junit;
  EXPECT_NE(junit.find("<failure message=\"test process exited with status 0 before reporting a result\""),
            std::string::npos)
      << junit;
  EXPECT_EQ(entries_of(run.dir.path()), (std::vector<std::string>{"junit.xml", "tmp", "work"}));
  EXPECT_EQ(entries_of(run.dir.path() + "/tmp"), std::vector<std::string>{});
}

// A test closes the streams the run reports to (POSIX: the descriptors; Windows: the C runtime's
// descriptors, or the handles alone, which leaves the runtime and GetStdHandle with the closed
// values). In this process the run stops with status 101, the `error:` line names what failed
// wherever a stream can still carry it, and the report files are whole documents in place with the
// test failed. In a child process of its own the test closes only the child's streams: it passes,
// and the run reports it.
TEST(Escapes, ClosedOutputStreamsStillCompleteTheReportFiles) {
#ifdef _WIN32
  const std::string reason = std::error_code(6 /* ERROR_INVALID_HANDLE */, std::system_category()).message();
#else
  const std::string reason = std::make_error_code(std::errc::bad_file_descriptor).message();
#endif
  const std::string error_line =
      "error: an I/O error occurred while running the tests: cannot write the report to standard output: " +
      reason + "\n";
  const struct {
    std::string test;
    std::string thread_stderr;
  } cases[] = {
      {"output::closes_stdout", error_line},
      {"output::closes_stdout_and_stderr", ""},
#ifdef _WIN32
      {"output::closes_stdout_handle", error_line},
      {"output::closes_stdout_and_stderr_handles", ""},
#endif
  };
  for (const auto& c : cases) {
    for (const Mode& mode : kModes) {
      SCOPED_TRACE(c.test + " in " + mode.name + " mode");
      const bool in_thread = mode.name == "thread";
      FixtureRun run;
      run.start(mode, {"--exact", c.test},
                {{"ITEST_JUNIT_FILE", "junit.xml"},
                 {"ITEST_JSON_FILE", "events.json"},
                 {"ITEST_HTML_FILE", "page.html"}});
      EXPECT_EQ(run.result.exit_code, in_thread ? 101u : 0u) << run.result.stderr_bytes;
      if (in_thread) {
        EXPECT_EQ(run.result.stderr_bytes, c.thread_stderr);
      }
      const std::string junit = run.file("junit.xml");
      EXPECT_TRUE(junit.ends_with("</testsuites>\n")) << junit;
      const std::string failure =
          "<failure message=\"cannot write the report to standard output: " + reason + "\"";
      EXPECT_EQ(junit.find(failure) != std::string::npos, in_thread) << junit;
      EXPECT_NE(junit.find("tests=\"1\""), std::string::npos) << junit;
      const std::string suite_end = in_thread
                                        ? R"({ "type": "suite", "event": "failed", "passed": 0, "failed": 1)"
                                        : R"({ "type": "suite", "event": "ok", "passed": 1, "failed": 0)";
      EXPECT_NE(run.file("events.json").find(suite_end), std::string::npos) << run.file("events.json");
      EXPECT_TRUE(run.file("page.html").ends_with("</html>\n"));
      EXPECT_EQ(entries_of(run.dir.path()),
                (std::vector<std::string>{"events.json", "junit.xml", "page.html", "tmp", "work"}));
    }
  }
}

// The settings by which an isolated run starts its children, set by hand: the program refuses,
// touches no file the record setting names, and ignores no filter of its command line.
TEST(Escapes, TheChildSettingsOfIsolationCannotBeDrivenFromOutside) {
  for (const std::optional<std::string>& token :
       {std::optional<std::string>(), std::optional<std::string>("guess")}) {
    SCOPED_TRACE(token.value_or("no token"));
    FixtureRun run;
    const std::string victim = run.dir.path() + "/victim";
    std::ofstream(victim, std::ios::binary) << "keep me\n";
    Env env = {{"ITEST_ISOLATED_CHILD_TEST", "cwd::changes_directory"},
               {"ITEST_ISOLATED_CHILD_RECORD", victim}};
    if (token) env.emplace_back("ITEST_ISOLATED_CHILD_TOKEN", *token);
    run.start(kModes[0], {"pass::"}, env);
    EXPECT_EQ(run.result.exit_code, 101u);
    EXPECT_EQ(run.result.stdout_bytes, "");
    EXPECT_EQ(run.result.stderr_bytes,
              "error: ITEST_ISOLATED_CHILD_TEST is set, but this program's isolated run did not start this "
              "process; the setting is for its own child processes only\n");
    EXPECT_EQ(read_file(victim), "keep me\n");
  }
}

TEST(Escapes, BadPathSettingsAreOneErrorLine) {
  const struct {
    Env env;
    std::string error;
  } cases[] = {
      {{{"TEST_TMPDIR", "missing"}},
       "error: the setting TEST_TMPDIR names \"missing\", which is not an existing folder; temporary "
       "folders cannot be made there\n"},
      {{{"ITEST_JUNIT_FILE", "r.xml"}, {"ITEST_JSON_FILE", "./r.xml"}},
       "error: ITEST_JSON_FILE names the file that ITEST_JUNIT_FILE also names (\"./r.xml\"); give each "
       "report a file of its own\n"},
  };
  for (const auto& c : cases) {
    for (const Mode& mode : kModes) {
      SCOPED_TRACE(c.error + " in " + mode.name + " mode");
      FixtureRun run;
      run.start(mode, {"cwd::"}, c.env);
      EXPECT_EQ(run.result.exit_code, 101u);
      EXPECT_EQ(run.result.stdout_bytes, "");
      EXPECT_EQ(run.result.stderr_bytes, c.error);
      EXPECT_EQ(entries_of(run.dir.path()), (std::vector<std::string>{"tmp", "work"}));
    }
  }
}

}  // namespace
