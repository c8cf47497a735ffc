// Black-box tests of interrupted and killed runs of the intake suite on a busy machine: CPU-bound
// loops run beside it, as many as a loaded CI machine has, while the suite's tool (a script that
// leaves a sleeping child and sleeps) holds every test. Whatever the signal, the moment and the
// mode, nothing of the run is left: no process it started, no home or folder in its temporary
// folder, no report temporary; each report file is whole or absent.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "e2e/run_program.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/process_ids.h"
#include "platform/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using e2e::read_file;

const std::string kSuite = INTAKE_SUITE_PATH;
constexpr int kBusyLoops = 8;

const char* const kModes[] = {"thread", "process"};

// CPU-bound loops for the lifetime of the object; they also end when this test program does.
class BusyMachine {
 public:
  explicit BusyMachine(const std::string& dir) : stop_(platform::join_path(dir, "stop")) {
    platform::Command loops;
    loops.program = "/bin/sh";
    loops.args = {"-c", "for i in $(seq " + std::to_string(kBusyLoops) +
                            "); do (while [ ! -e \"$STOP\" ] && [ -d \"/proc/$OWNER\" ]; do :; done) & "
                            "done; wait"};
    loops.env("STOP", stop_).env("OWNER", std::to_string(platform::current_process_id()));
    loops.time_limit = std::chrono::minutes(10);
    runner_ = std::thread([loops] { (void)platform::run_and_collect(loops); });
  }
  ~BusyMachine() {
    (void)platform::write_file(stop_, "");
    runner_.join();
  }
  BusyMachine(const BusyMachine&) = delete;
  BusyMachine& operator=(const BusyMachine&) = delete;

 private:
  std::string stop_;
  std::thread runner_;
};

// One run of the suite in a folder of its own, sent `signal` once every tool runs (`delay`
// empty) or `delay` seconds after its start. Everything the run made goes into that folder,
// and every tool and sleeping child records its id in `pids`.
struct InterruptedRun {
  platform::TempDir dir = std::move(platform::create_temp_dir().value());
  std::string pids = platform::join_path(dir.path(), "pids");
  std::string temp = platform::join_path(dir.path(), "temp");
  std::string reports = platform::join_path(dir.path(), "reports");
  std::string status;

  InterruptedRun(const std::string& mode, const std::string& signal, const std::string& delay) {
    for (const std::string& folder : {pids, temp, reports})
      EXPECT_TRUE(platform::create_dir_all(folder).ok());
    const std::string tool = platform::join_path(dir.path(), "hang");
    EXPECT_TRUE(platform::write_file(tool,
                                     "#!/bin/sh\n"
                                     "sleep 1294 &\n"
                                     ": >\"$HANG_PIDS/$!\"\n"
                                     ": >\"$HANG_PIDS/$$\"\n"
                                     "exec sleep 1293\n")
                    .ok());
    fs::permissions(tool, fs::perms::owner_all);
    // Job control (bash's): a background job of a shell without it starts with SIGINT and SIGQUIT
    // ignored.
    const std::string script = R"sh(set -m
cd "$REPORTS"
"$SUITE" --test-threads 3 >/dev/null 2>&1 &
suite=$!
if [ -n "$DELAY" ]; then
  sleep "$DELAY"
else
  for _ in $(seq 1500); do [ "$(ls "$HANG_PIDS" | wc -l)" -ge 6 ] && break; sleep 0.02; done
fi
kill -s "$SIGNAL" "$suite"; wait "$suite"; echo $?
)sh";
    platform::Command command;
    command.program = "/bin/bash";
    command.args = {"-c", script};
    command.env("SUITE", kSuite).env("REPORTS", reports).env("SIGNAL", signal).env("DELAY", delay);
    command.env("HANG_PIDS", pids).env("TMPDIR", temp).env("ITEST_BIN_EXE_pellix", tool);
    command.env("ITEST_ISOLATION", mode).env("ITEST_JUNIT_FILE", "r.xml").env("ITEST_JSON_FILE", "r.json");
    command.time_limit = std::chrono::minutes(2);
    const auto run = platform::run_and_collect(command);
    EXPECT_TRUE(run.ok());
    if (run.ok()) status = run.value().stdout_bytes;
  }

  // What the run left, one entry a line; empty when nothing. After SIGKILL the guardian ends and
  // removes what is left a moment after the run (tens of milliseconds when quiet). The wait ends
  // as soon as nothing is left; its bound only tells a leak from a slow guardian, so it leaves
  // this test's own loaded machine a hundred times that moment.
  std::string leftovers() const {
    std::string left;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    const auto temporaries_left = [&] {
      if (!fs::is_empty(temp)) return true;
      for (const auto& entry : fs::directory_iterator(reports)) {
        if (entry.path().filename().string().find(".tmp") != std::string::npos) return true;
      }
      return false;
    };
    while (temporaries_left() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    for (const auto& entry : fs::directory_iterator(pids)) {
      const std::uint64_t pid = std::stoull(entry.path().filename().string());
      while (platform::process_is_running(pid) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      if (platform::process_is_running(pid)) {
        left += "process " + std::to_string(pid) + "\n";
        platform::Command kill;
        kill.program = "kill";
        kill.args = {"-KILL", std::to_string(pid)};
        (void)platform::run_and_collect(kill);
      }
    }
    for (const auto& entry : fs::recursive_directory_iterator(temp)) left += entry.path().string() + "\n";
    for (const auto& entry : fs::directory_iterator(reports)) {
      const std::string name = entry.path().filename().string();
      const std::string text = read_file(entry.path().string());
      const bool whole = (name == "r.xml" && text.ends_with("</testsuites>\n")) ||
                         (name == "r.json" &&
                          text.find("{ \"type\": \"suite\", \"event\": \"failed\"") != std::string::npos);
      if (!whole) left += "report " + name + "\n";
    }
    return left;
  }
};

// Every signal that ends a run, once the tools hold every test: the run dies of the signal and
// leaves nothing. SIGKILL leaves the run no moment of its own: what it started is ended and
// removed from outside it.
TEST(BusyInterruptions, EverySignalLeavesNothing) {
  const struct {
    const char* name;
    int number;
  } signals[] = {{"TERM", 15}, {"INT", 2}, {"HUP", 1}, {"QUIT", 3}, {"USR1", 10}, {"ALRM", 14}, {"KILL", 9}};
  const platform::TempDir scratch = std::move(platform::create_temp_dir().value());
  const BusyMachine busy(scratch.path());
  for (const auto& signal : signals) {
    for (const char* mode : kModes) {
      SCOPED_TRACE(std::string("SIG") + signal.name + " in " + mode + " mode");
      const InterruptedRun run(mode, signal.name, "");
      EXPECT_EQ(run.status, std::to_string(128 + signal.number) + "\n");
      EXPECT_EQ(run.leftovers(), "");
    }
  }
}

// A signal in the run's first moments, while it opens its report files and starts its server
// and workers: each report is whole or absent, never a temporary alone.
TEST(BusyInterruptions, AnInterruptionAsTheRunStartsLeavesNothing) {
  const platform::TempDir scratch = std::move(platform::create_temp_dir().value());
  const BusyMachine busy(scratch.path());
  for (const char* mode : kModes) {
    for (int millisecond = 0; millisecond < 30; millisecond += 3) {
      SCOPED_TRACE(std::string(mode) + " mode, " + std::to_string(millisecond) + " ms");
      const InterruptedRun run(
          mode, "TERM", "0.0" + std::string(millisecond < 10 ? "0" : "") + std::to_string(millisecond));
      EXPECT_EQ(run.leftovers(), "");
    }
  }
}

}  // namespace
