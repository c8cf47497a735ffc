// Intake tests for `pellix new-alarm`: each test runs the tool in a throw-away
// home and checks how it takes in the body of a new alarm. The program is its
// own test runner; the registry at the end hands the tests to it.
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "itest/source_location.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "platform/os_error.h"
#include "platform/process.h"
#include "platform/temp_dir.h"
#include "runner/core/descriptor.h"
#include "runner/core/panic.h"
#include "runner/core/settings.h"
#include "runner/core/text.h"
#include "runner/program/entry.h"

namespace {

using Here = itest::SourceLocation;

// Aborts with the text that `message()` produces unless `condition` holds.
// The text is only built when the check fails.
template <class Message>
void check(bool condition, Message&& message, Here here = Here::current()) {
  if (!condition) runner::panic(message(), here);
}

// The value held by `result`, or an abort saying what failed and why.
template <class T>
T expect(platform::Result<T> result, std::string_view what, Here here = Here::current()) {
  if (!result.ok()) runner::panic(std::string(what) + ": " + result.error().debug_description(), here);
  return std::move(result.value());
}

// The value held by a result that is not supposed to fail.
template <class T>
T take(platform::Result<T> result, Here here = Here::current()) {
  return expect(std::move(result), "result taken while it held an error", here);
}

bool contains(std::string_view text, std::string_view token) {
  return text.find(token) != text.npos;
}

// ---- Sandbox home -----------------------------------------------------------

constexpr std::string_view kTool = "pellix";
// Program (and its first arguments, split at single spaces) that runs the
// build target's executables, e.g. an emulator when the target is foreign.
constexpr std::string_view kTargetRunnerVariable = "ITEST_TARGET_RUNNER";
// Seconds that one run of the tool may take before it is ended with what it started.
constexpr std::string_view kToolDeadlineVariable = "ITEST_PELLIX_TIMEOUT";
constexpr double kDefaultToolDeadlineSeconds = 120;
constexpr double kMinToolDeadlineSeconds = 0.001;
constexpr double kMaxToolDeadlineSeconds = 86400;

std::string host_settings_json() {
  // The tool's build location, fixed when this suite is built.
  std::string path = ITEST_PELLIX_BUILD_PATH;
  std::replace(path.begin(), path.end(), '\\', '/');
  return R"({"env":{"PELLIX":")" + path + R"(","LIVE":")" + path + R"( live"},"hooks":{}})";
}

std::string_view parent_of(std::string_view path) {
  const std::size_t cut = path.find_last_of(std::string{'/', platform::kPathSeparator});
  return cut == path.npos ? std::string_view() : path.substr(0, cut);
}

std::string_view last_component(std::string_view path) {
  const std::size_t cut = path.find_last_of(std::string{'/', platform::kPathSeparator});
  return cut == path.npos ? path : path.substr(cut + 1);
}

// The tool beside this program, or beside the `deps` folder that holds it.
std::optional<std::string> tool_beside_this_program() {
  const platform::Result<std::string> program = platform::current_executable_path();
  if (!program.ok()) return std::nullopt;
  std::string_view dir = parent_of(program.value());
  if (last_component(dir) == "deps") dir = parent_of(dir);
  std::string path = platform::join_path(dir, std::string(kTool) + std::string(platform::kExeSuffix));
  if (!platform::path_exists(path)) return std::nullopt;
  return path;
}

std::string unset_tool_variable_message(const std::string& variable) {
  const std::vector<std::string> names = platform::env_names_with_prefix(runner::setting::kBinExePrefix);
  std::string message = "environment variable " + variable + " is unset; ";
  if (names.empty()) {
    return message + "the build sets it only for integration tests, so move this test into an integration " +
           "test to get access to " + std::string(kTool);
  }
  message += "executables available:";
  for (std::size_t i = 0; i < names.size(); ++i) {
    message += (i == 0 ? " \"" : ", \"") + names[i].substr(runner::setting::kBinExePrefix.size()) + "\"";
  }
  return message;
}

// A path without a separator names a file in the current directory, as the
// check of it did; started as it is, it would be looked up on the search path.
std::string explicit_path(std::string path) {
  if (path.find_first_of(std::string{'/', platform::kPathSeparator}) != std::string::npos) return path;
  return std::string{'.', platform::kPathSeparator} + path;
}

// Where the build tool says the tool is, else where this program's build put
// it; aborts when neither names it, fails when the path is not a file. The
// path returned is the file that was checked.
platform::Result<std::string> locate_tool() {
  const std::string variable = std::string(runner::setting::kBinExePrefix) + std::string(kTool);
  std::optional<std::string> path = platform::get_env(variable);
  const bool from_variable = path.has_value();
  if (!path) path = tool_beside_this_program();
  if (!path) runner::panic(unset_tool_variable_message(variable));
  if (path->empty()) {
    return platform::OsError{
        0, platform::ErrorKind::NotFound, "environment variable " + variable + " is empty", {}};
  }
  if (!platform::is_regular_file(*path)) {
    const std::string source = from_variable ? " (named by " + variable + ")" : "";
    return platform::OsError{0, platform::ErrorKind::NotFound, "not an existing regular file" + source,
                             *path};
  }
  return explicit_path(*path);
}

platform::Command tool_command(std::string tool_path) {
  platform::Command command;
  const std::optional<std::string> target_runner = platform::get_env(kTargetRunnerVariable);
  if (!target_runner) {
    command.program = std::move(tool_path);
    return command;
  }
  if (target_runner->empty())
    runner::panic("environment variable " + std::string(kTargetRunnerVariable) + " is empty");
  // Every single space separates two pieces; empty pieces are arguments too.
  std::size_t start = 0;
  for (std::size_t space = target_runner->find(' '); space != std::string::npos;
       space = target_runner->find(' ', start)) {
    command.args.push_back(target_runner->substr(start, space - start));
    start = space + 1;
  }
  command.args.push_back(target_runner->substr(start));
  command.program = std::move(command.args.front());
  command.args.erase(command.args.begin());
  command.args.push_back(std::move(tool_path));
  return command;
}

// Seeds the home with what the tool expects of a user's home and returns the
// command that runs the tool with its home redirected there.
platform::Command sandbox_command(const std::string& home) {
  const std::string claude = platform::join_path(home, ".claude");
  take(platform::create_dir_all(claude));
  take(platform::write_file(platform::join_path(claude, "settings.json"), host_settings_json()));
  take(platform::write_file(platform::join_path(claude, "LIVE_AGENT_IDS.json"),
                            R"({"ids":[],"last_used":""})"));
  const std::string vrel = platform::join_path(home, "vrel");
  take(platform::create_dir_all(vrel));
  platform::Command command = tool_command(take(locate_tool()));
  command.env("HOME", home).env("USERPROFILE", home).env("VREL_HOME", vrel);
  return command;
}

// The deadline for one run of the tool, in seconds: a decimal number above 0, from a millisecond
// to a day.
double tool_deadline_seconds() {
  const std::optional<std::string> text = platform::get_env(kToolDeadlineVariable);
  if (!text) return kDefaultToolDeadlineSeconds;
  double seconds = 0;
  const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), seconds);
  if (error != std::errc() || end != text->data() + text->size() || !std::isfinite(seconds) || seconds <= 0) {
    runner::panic(std::string(kToolDeadlineVariable) + " must be a number of seconds above 0, not \"" +
                  *text + "\"");
  }
  if (seconds < kMinToolDeadlineSeconds || seconds > kMaxToolDeadlineSeconds) {
    runner::panic(std::string(kToolDeadlineVariable) +
                  " must be a number of seconds from 0.001 to 86400, not \"" + *text + "\"");
  }
  return seconds;
}

// Runs the tool to its end, or to the deadline, when it is ended with every
// process it started; the command is used up by the run.
platform::RunResult spawn(platform::Command command, Here here = Here::current()) {
  const double seconds = tool_deadline_seconds();
  command.time_limit = std::chrono::milliseconds(static_cast<std::int64_t>(std::ceil(seconds * 1000)));
  platform::RunResult run = expect(platform::run_and_collect(command), "spawn pellix", here);
  if (run.timed_out) {
    // The lookup found this same file before the run.
    const platform::Result<std::string> tool = locate_tool();
    runner::panic("pellix (" + (tool.ok() ? tool.value() : command.program) + ") did not end within " +
                      runner::shortest_decimal(seconds) + " s (" + std::string(kToolDeadlineVariable) +
                      ") and was ended with the processes it started; stdout=" +
                      runner::decode_utf8_lossy(run.stdout_bytes) +
                      " stderr=" + runner::decode_utf8_lossy(run.stderr_bytes),
                  here);
  }
  return run;
}

// ---- Scenarios --------------------------------------------------------------

void stdin_body_accepted() {
  const platform::TempDir home = take(platform::create_temp_dir());
  platform::Command command = sandbox_command(home.path());
  command.arg("new-alarm").arg("test-id").arg("+1h");
  command.stdin_bytes = "stdin reminder body";
  const platform::RunResult run = spawn(std::move(command));
  const std::string err = runner::decode_utf8_lossy(run.stderr_bytes);
  const std::string out = runner::decode_utf8_lossy(run.stdout_bytes);
  check(run.success(), [&] {
    return "expected success; status=" + platform::describe_exit_status(run) + " stdout=" + out +
           " stderr=" + err;
  });
  check(contains(err, "NEW-ALARM-SCHEDULED"), [&] { return "expected scheduled status; stderr=" + err; });
}

void message_file_body_accepted() {
  const platform::TempDir home = take(platform::create_temp_dir());
  const std::string message_file = platform::join_path(home.path(), "msg.txt");
  take(platform::write_file(message_file, "reminder from file\n"));
  platform::Command command = sandbox_command(home.path());
  command.arg("new-alarm").arg("test-id").arg("+1h").arg("--message-file").arg(message_file);
  const platform::RunResult run = spawn(std::move(command));
  const std::string err = runner::decode_utf8_lossy(run.stderr_bytes);
  check(run.success(),
        [&] { return "expected success; status=" + platform::describe_exit_status(run) + " stderr=" + err; });
  check(contains(err, "NEW-ALARM-SCHEDULED"), [&] { return "expected scheduled status; stderr=" + err; });
}

void positional_mangled_body_rejected() {
  const platform::TempDir home = take(platform::create_temp_dir());
  platform::Command command = sandbox_command(home.path());
  // What an MSYS-based shell makes of "/tqx-plan-phase 19".
  command.arg("new-alarm").arg("test-id").arg("+1h").arg("--").arg("C:/Program Files/Git/tqx-plan-phase 19");
  const platform::RunResult run = spawn(std::move(command));
  const std::string err = runner::decode_utf8_lossy(run.stderr_bytes);
  // A crash is no refusal, whatever it printed first.
  check(run.exited() && run.exit_code != 0, [&] {
    if (!run.crashed()) return "expected non-zero exit; stderr=" + err;
    return "expected non-zero exit, but pellix crashed (" + platform::describe_ending(run) +
           "); stdout=" + runner::decode_utf8_lossy(run.stdout_bytes) + " stderr=" + err;
  });
  check(contains(err, "MSYS-mangled") || contains(err, "NEW-ALARM-INVALID"),
        [&] { return "expected rejection diagnostic; stderr=" + err; });
}

// ---- Registry ---------------------------------------------------------------

// A scenario that returns has passed; one that fails aborts instead.
template <void (*Scenario)()>
runner::TestResult run_scenario() {
  Scenario();
  return runner::TestResult::success();
}

constexpr std::string_view kSourcePath = "tests\\new_alarm_intake.cpp";

// Positions are those of the scenario function names above: line, first
// column, line, column just past the name.
constexpr runner::TestDescriptor integration_test(std::string_view name, std::uint64_t line,
                                                  std::uint64_t col, runner::TestFunction run) {
  return {.name = name,
          .ignore = false,
          .ignore_message = std::nullopt,
          .source_path = kSourcePath,
          .start_line = line,
          .start_col = col,
          .end_line = line,
          .end_col = col + name.size(),
          .panic_expectation = runner::PanicExpectation::no_panic(),
          .expects_compile_failure = false,
          .compile_only = false,
          .kind = runner::TestKind::Integration,
          .run = runner::RunFunction::of_test(run)};
}

constexpr runner::TestDescriptor message_file_test =
    integration_test("message_file_body_accepted", 229, 6, run_scenario<message_file_body_accepted>);
constexpr runner::TestDescriptor positional_test = integration_test(
    "positional_mangled_body_rejected", 242, 6, run_scenario<positional_mangled_body_rejected>);
constexpr runner::TestDescriptor stdin_test =
    integration_test("stdin_body_accepted", 214, 6, run_scenario<stdin_body_accepted>);

// Sorted by name.
constexpr const runner::TestDescriptor* registered_tests[] = {&message_file_test, &positional_test,
                                                              &stdin_test};

}  // namespace

int main() {
  runner::run_registered_tests(registered_tests);
  return 0;
}
