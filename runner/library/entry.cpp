/*
 * Takes a test program from its registered descriptors to its exit status. `run_registered_tests`
 * prepares the process and calls `dispatch`, which reads the arguments, copies the descriptors,
 * and then shows help, lists or runs. Success travels back as a plain return, while failed tests,
 * error lines and panics that reach the entry end in `exit_with_failure`.
 */
#include "runner/library/entry.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <vector>

#include "platform/environment.h"
#include "platform/output_stream.h"
#include "platform/signals.h"
#include "runner/command_line/cli.h"
#include "runner/execution/capture.h"
#include "runner/execution/execution.h"
#include "runner/execution/panic.h"
#include "runner/execution/terminate_hook.h"
#include "runner/reports/formatters/factory.h"
#include "runner/selection/listing.h"

namespace runner {
namespace {

// Failed tests, a rejected command line and I/O errors share this status; the output tells them
// apart.
constexpr int kFailureStatus = 101;

[[noreturn]] void exit_with_failure() {
  // `_Exit` flushes nothing, so buffered output would be lost without these calls. The C++ streams
  // go first because they may pass their bytes on to C streams, which `fflush(nullptr)` then
  // empties.
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  // Workers abandoned by fail-fast may still run: end without running the
  // static destructors they could be using.
  std::_Exit(kFailureStatus);
}

[[noreturn]] void fail_with_error_line(const std::string& message) {
  (void)platform::standard_error().write("error: " + message + "\n");
  exit_with_failure();
}

// The pointers must not be null. A descriptor of another kind panics, which the entry's catch
// block turns into a report and status 101.
std::vector<TestDescriptor> copy_descriptors(std::span<const TestDescriptor* const> tests) {
  std::vector<TestDescriptor> copies;
  copies.reserve(tests.size());
  for (const TestDescriptor* test : tests) {
    if (test->run.kind != RunFunction::Kind::Test && test->run.kind != RunFunction::Kind::Benchmark) {
      panic(
          "non-static tests passed to the static test entry: only test and benchmark functions can be "
          "registered");
    }
    copies.push_back(*test);
  }
  return copies;
}

// Runs the tests; true when every one passed.
bool run(const RunOptions& options, std::span<const TestDescriptor> tests) {
  // Both stay empty without capture. On a normal return the hook is destroyed before the routing;
  // the error path below ends the process without destroying either.
  std::optional<CaptureRouting> routing;
  std::optional<TerminateHook> hook;
  if (!options.no_capture) {
    routing.emplace();
    hook.emplace();
  }
  auto terminal = platform::open_standard_output_terminal();
  SteadyRunClock clock;
  RunContext context{process_environment(), *terminal, clock, platform::logical_processor_count(),
                     platform::standard_output_is_terminal()};
  const RunVerdict verdict = execute_run(options, tests, context);
  if (verdict.error)
    fail_with_error_line("an I/O error occurred while running the tests: " + verdict.error.message());
  return verdict.success;
}

void list(const RunOptions& options, std::span<const TestDescriptor> tests) {
  auto terminal = platform::open_standard_output_terminal();
  auto writer = make_listing_formatter(options, *terminal);
  if (IoError error = list_selected_tests(options, tests, *writer)) {
    fail_with_error_line("io error when listing tests: " + error.message());
  }
}

void dispatch(std::span<const TestDescriptor* const> registered) {
  auto arguments = platform::command_line_arguments();
  if (!arguments.ok())
    fail_with_error_line("the command line is not valid text: " + arguments.error().message);
  // Copied before the options are parsed, so a descriptor of the wrong kind panics even when only
  // help was asked for.
  const std::vector<TestDescriptor> tests = copy_descriptors(registered);
  ParseOutcome parsed = parse_run_options(arguments.value(), process_environment(),
                                          platform::standard_output(), platform::standard_error());
  // The rejected case needs no `break`, as `fail_with_error_line` does not return.
  switch (parsed.kind) {
    case ParseOutcome::Kind::HelpShown: return;
    case ParseOutcome::Kind::Rejected: fail_with_error_line(parsed.message);
    case ParseOutcome::Kind::Accepted: break;
  }
  if (parsed.options.list_only) return list(parsed.options, tests);
  if (!run(parsed.options, tests)) exit_with_failure();
}

}  // namespace

void run_registered_tests(std::span<const TestDescriptor* const> tests) {
  set_current_thread_name("main");
  (void)current_thread_id();
  // With the signal ignored, writing to a pipe whose reader has gone yields an error instead of
  // killing the process.
  platform::ignore_broken_pipe_signal();
  try {
    dispatch(tests);
  } catch (...) {
    // A fatal runner error: the main thread's panic report, then status 101.
    (void)platform::standard_error().write(panic_report(current_panic_payload()));
    exit_with_failure();
  }
}

}  // namespace runner
