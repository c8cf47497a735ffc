// What the black-box tests of the escapes fixture share: one run of it in a fresh folder, the
// two modes it runs in, and what a run may leave behind.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "e2e/run_program.h"
#include "platform/process.h"
#include "platform/process_ids.h"
#include "platform/temp_dir.h"

namespace e2e {

inline const std::string kEscapes = ESCAPES_PATH;

struct Mode {
  std::string name;
  Env env;
};
inline const Mode kModes[] = {{"thread", {}}, {"process", {{"ITEST_ISOLATION", "process"}}}};

inline std::string unique_marker() {
  std::random_device seed;
  return "escapes-sleeper-" + std::to_string(seed()) + std::to_string(seed());
}

inline std::vector<std::string> entries_of(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// One run of the fixture in a fresh folder: the run starts there, and its temporary folders go
// into a `tmp` folder inside, so that whatever is left behind shows. `work` is the fixture's own
// folder (ESCAPES_WORK_DIR); the sleeper of `hold::home_and_sleeper` writes its id there.
struct FixtureRun {
  platform::TempDir dir = std::move(platform::create_temp_dir().value());
  std::string marker = unique_marker();
  platform::RunResult result;

  // Starts the run on a thread of its own; join() waits for it.
  std::thread started;
  void start_in_background(const Mode& mode, std::vector<std::string> args, Env env) {
    started =
        std::thread([this, &mode, args = std::move(args), env = std::move(env)] { start(mode, args, env); });
  }
  void join() { started.join(); }

  // `launcher`: a program and its first arguments that start the fixture (the fixture's path and
  // `args` follow them); none: the fixture is started directly.
  void start(const Mode& mode, std::vector<std::string> args, Env env,
             std::vector<std::string> launcher = {}) {
    std::filesystem::create_directory(dir.path() + "/tmp");
    std::filesystem::create_directory(work());
    platform::Command command;
    command.program = launcher.empty() ? kEscapes : launcher.front();
    if (!launcher.empty()) {
      command.args.assign(launcher.begin() + 1, launcher.end());
      command.args.push_back(kEscapes);
    }
    command.args.insert(command.args.end(), args.begin(), args.end());
    command.working_directory = dir.path();
    command.env_overrides = {
        {"TEST_TMPDIR", "tmp"}, {"ESCAPES_WORK_DIR", work()}, {"ESCAPES_MARKER", marker}};
    for (const auto& setting : mode.env) command.env_overrides.push_back(setting);
    for (const auto& setting : env) command.env_overrides.push_back(setting);
    result = run_command(command);
  }
  std::string work() const { return dir.path() + "/work"; }
  std::string sleeper_pid_file() const { return work() + "/sleeper.pid"; }
  std::string file(const std::string& name) const { return read_file(dir.path() + "/" + name); }

  // The sleeper of `hold::home_and_sleeper` has ended (it is ended soon after it is told to).
  bool sleeper_ended_within_a_second() const {
    const std::string text = read_file(sleeper_pid_file());
    std::uint64_t id = 0;
    if (std::from_chars(text.data(), text.data() + text.size(), id).ec != std::errc()) return false;
    for (int i = 0; i < 20 && platform::process_is_running(id); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return !platform::process_is_running(id);
  }
};

// What a run interrupted by `interruption` while `test` ran leaves: the interruption line, and
// the JUnit and JSON documents whole with the test failed by the interruption.
inline void expect_interrupted_run_reports(const FixtureRun& run, const std::string& interruption,
                                           const std::string& test, std::size_t filtered_out) {
  EXPECT_EQ(run.result.stderr_bytes,
            "error: interrupted by " + interruption + "; tests still running: " + test + "\n");
  const std::string junit = run.file("junit.xml");
  EXPECT_NE(junit.find("<failure message=\"interrupted by " + interruption + "\""), std::string::npos)
      << junit;
  EXPECT_TRUE(junit.ends_with("</testsuites>\n")) << junit;
  const std::string events = run.file("events.json");
  EXPECT_TRUE(events.ends_with(
      R"({ "type": "suite", "event": "failed", "passed": 0, "failed": 1, "ignored": 0, "measured": 0, )"
      R"("filtered_out": )" +
      std::to_string(filtered_out) + " }\n"))
      << events;
}

}  // namespace e2e
