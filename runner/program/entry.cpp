#include "runner/program/entry.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <variant>
#include <vector>

#include "platform/cleanup.h"
#include "platform/environment.h"
#include "platform/exit_now.h"
#include "platform/output_stream.h"
#include "platform/signals.h"
#include "runner/command_line/cli.h"
#include "runner/command_line/engine_protocol.h"
#include "runner/command_line/numeric_settings.h"
#include "runner/command_line/path_settings.h"
#include "runner/command_line/shard_balance.h"
#include "runner/core/capture.h"
#include "runner/core/exit_status.h"
#include "runner/core/panic.h"
#include "runner/core/setting_message.h"
#include "runner/execution/completion_queue.h"
#include "runner/execution/scheduling_settings.h"
#include "runner/execution/worker.h"
#include "runner/history/history_settings.h"
#include "runner/history/history_store.h"
#include "runner/library/registry.h"
#include "runner/library/shared.h"
#include "runner/program/execute_run.h"
#include "runner/program/history_round.h"
#include "runner/program/html_run_facts.h"
#include "runner/program/listing_log.h"
#include "runner/program/repeat_rounds.h"
#include "runner/recovery/dying_run.h"
#include "runner/recovery/isolation_child.h"
#include "runner/recovery/isolation_server.h"
#include "runner/recovery/recovery_settings.h"
#include "runner/recovery/terminate_hook.h"
#include "runner/reports/formatters/factory.h"
#include "runner/reports/formatters/html_data.h"
#include "runner/reports/report_files.h"

namespace runner {
namespace {

// How the program ends: every selected test passed (or help, a listing), or status 101, after
// an `error:` line when there is a message.
struct Ending {
  bool success = true;
  std::string error;

  static Ending failure(std::string error = {}) { return {false, std::move(error)}; }
};

// Ends the process at once with the status, its output flushed, without running the static
// destructors that workers left behind by fail-fast, a time limit or an output error could be
// using.
[[noreturn]] void exit_at_once(int status) {
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  platform::exit_now(static_cast<std::uint32_t>(status));
}

// The status is the signal; the line goes to standard output when standard error is closed.
void write_error_line(const std::string& message) {
  const std::string line = "error: " + message + "\n";
  if (platform::standard_error().write(line)) (void)platform::standard_output().write(line);
}

// The standard streams' routing into each test's capture, and the terminate hook, for a run with
// capture. Kept until the entry returns, or until the process ends when workers were left behind:
// they may still write through them.
struct CapturedStreams {
  std::optional<CaptureRouting> routing;
  std::optional<TerminateHook> hook;
};

// Called once the run's objects are gone (the report files are completed or removed and the
// premature-exit file is removed): every way out ends the children and removes the temporary
// directories that the run made. Returns the exit status, unless workers are still running.
int end_program(const Ending& ending) {
  if (!ending.error.empty()) write_error_line(ending.error);
  platform::end_all_children_and_remove_temp_dirs();
  if (ending.success) return 0;
  if (workers_left_behind()) exit_at_once(kFailureExitStatus);
  return kFailureExitStatus;
}

// The records as one array: the given table itself when the pointers run through one in order (a
// table handed to the runner), else copies, so that a large table is not held twice.
struct Records {
  std::vector<TestDescriptor> copies;
  std::span<const TestDescriptor> table;
};

bool one_table_in_order(std::span<const TestDescriptor* const> tests) {
  for (std::size_t i = 1; i < tests.size(); ++i) {
    if (reinterpret_cast<std::uintptr_t>(tests[i]) !=
        reinterpret_cast<std::uintptr_t>(tests[0]) + i * sizeof(TestDescriptor))
      return false;
  }
  return true;
}

Records records_of(std::span<const TestDescriptor* const> tests) {
  for (const TestDescriptor* test : tests) {
    if (test->run.kind != RunFunction::Kind::Test && test->run.kind != RunFunction::Kind::Benchmark) {
      panic(
          "non-static tests passed to the static test entry: only test and benchmark functions can be "
          "registered");
    }
  }
  if (tests.empty()) return {};
  if (one_table_in_order(tests)) return {{}, std::span<const TestDescriptor>(tests[0], tests.size())};
  Records records;
  records.copies.reserve(tests.size());
  for (const TestDescriptor* test : tests) records.copies.push_back(*test);
  records.table = records.copies;
  return records;
}

// The child of an isolated run needs only the test it runs: copying all of a large program's
// would make every child's start as slow as the program is large.
std::vector<const TestDescriptor*> named(std::span<const TestDescriptor* const> tests,
                                         const IsolatedChildRequest& child) {
  if (const auto at = child.registered_index;
      at && *at < tests.size() && tests[*at]->name == child.test_name) {
    return {tests[*at]};
  }
  std::vector<const TestDescriptor*> found;
  for (const TestDescriptor* test : tests) {
    if (test->name == child.test_name) found.push_back(test);
  }
  return found;
}

// One run's history: the database and its settings, or none.
struct History {
  history::HistorySettings settings;
  std::unique_ptr<history::HistoryStore> store;
};

// Runs the tests once. Report files are opened before the first test starts and moved into place
// when the run has ended; when it cannot end, they are removed with the run's objects.
Ending run_round(const Environment& env, const RunOptions& options, std::span<const TestDescriptor> tests,
                 CapturedStreams& streams, History& history, std::vector<RunObserver*> observers) {
  std::optional<HistoryRound> recorded;
  if (history.store) {
    recorded.emplace(*history.store, history.settings);
    if (std::string error = recorded->read(tests, options); !error.empty())
      return Ending::failure(std::move(error));
    for (RunObserver* observer : recorded->observers()) observers.push_back(observer);
  }
  HtmlRunFacts facts = env(setting::kHtmlFile) ? gather_html_run_facts(options, env) : HtmlRunFacts{};
  if (recorded && env(setting::kHtmlFile)) {
    if (std::string error = recorded->add_to_page(facts); !error.empty())
      return Ending::failure(std::move(error));
  }
  RunReportFiles files(env, options.show_output, options.log_path, facts);
  if (!files.error().empty()) return Ending::failure(files.error());
  if (!options.no_capture && !streams.routing) {
    streams.routing.emplace();
    streams.hook.emplace();
  }
  auto terminal = platform::open_standard_output_terminal();
  SteadyRunClock clock;
  RunContext context{env, *terminal, clock, platform::logical_processor_count(),
                     platform::standard_output_is_terminal()};
  auto recovery = read_recovery_settings(context.env);
  if (auto* error = std::get_if<std::string>(&recovery)) return Ending::failure(*error);
  context.recovery = std::get<RecoverySettings>(recovery);
  auto scheduling = read_scheduling_settings(context.env);
  if (auto* error = std::get_if<std::string>(&scheduling)) return Ending::failure(*error);
  context.scheduling = std::move(std::get<SchedulingSettings>(scheduling));
  // The command line outranks the setting for this one run.
  if (options.force_in_process) context.recovery.process_isolation = false;
  context.report_files = files.formatters();
  if (recorded) {
    context.arrange_plan = [&](RunPlan& plan) { recorded->arrange(plan); };
    context.recorded_seconds = [&](std::string_view name) { return recorded->recorded_seconds(name); };
  }
  context.observers = std::move(observers);
  const std::string started_utc = recorded ? utc_now_text() : std::string();
  const RunVerdict verdict = execute_run(options, tests, context);
  // Workers that fail-fast abandoned may still use them.
  if (verdict.success || !options.fail_fast) release_shared_resources();
  // Recorded also when the report could not be written: the tests ran.
  const std::string history_error = recorded ? recorded->write(started_utc, env) : std::string();
  if (verdict.error) {
    // A report file that could not be written whole names itself.
    if (std::string error = files.write_error(); !error.empty()) return Ending::failure(std::move(error));
    const std::string what =
        verdict.failed_output.empty() ? "" : "cannot write " + verdict.failed_output + ": ";
    return Ending::failure("an I/O error occurred while running the tests: " + what +
                           verdict.error.message());
  }
  if (std::string error = files.finish(); !error.empty()) return Ending::failure(std::move(error));
  if (!history_error.empty()) return Ending::failure(history_error);
  return {verdict.success, {}};
}

// Opens the history named by its setting; the error line's text when it cannot be used.
std::string open_history(History& history) {
  if (!history.settings.path) return {};
  auto opened = history::HistoryStore::open(*history.settings.path);
  if (auto* error = std::get_if<std::string>(&opened)) return history_error(*history.settings.path, *error);
  history.store = std::move(std::get<std::unique_ptr<history::HistoryStore>>(opened));
  return {};
}

// Runs the tests once, or round after round as the repeat setting asks; the rounds' summary then
// closes the output (on standard error when standard output carries a machine-read format).
Ending run(const Environment& env, const RunOptions& options, std::span<const TestDescriptor> tests,
           CapturedStreams& streams) {
  History history{history::read_history_settings(env), nullptr};
  const std::optional<RepeatSetting> repeat = read_repeat_setting(env);
  if (std::string error = open_history(history); !error.empty()) return Ending::failure(std::move(error));
  if (!repeat) return run_round(env, options, tests, streams, history, {});
  RoundTally tally;
  std::uint64_t rounds = 0;
  std::uint64_t failed_rounds = 0;
  while (rounds < repeat->rounds) {
    Ending ending = run_round(env, options, tests, streams, history, {&tally});
    ++rounds;
    if (!ending.error.empty()) return ending;
    if (ending.success) continue;
    ++failed_rounds;
    // Fail-fast may have left workers behind: no round starts after it.
    if (repeat->until_fail || options.fail_fast) break;
  }
  const std::string summary = repeat_summary(rounds, failed_rounds, tally.counts());
  const bool machine_read = options.format == OutputFormat::Json || options.format == OutputFormat::Junit;
  platform::OutputStream& out = machine_read ? platform::standard_error() : platform::standard_output();
  if (std::error_code error = out.write(summary); error && !machine_read) {
    return Ending::failure("an I/O error occurred while running the tests: " + error.message());
  }
  return {failed_rounds == 0, {}};
}

Ending list(const RunOptions& options, std::span<const TestDescriptor> tests) {
  auto terminal = platform::open_standard_output_terminal();
  auto writer = make_listing_formatter(options, *terminal);
  if (IoError error = list_tests(options, tests, *writer)) {
    return Ending::failure("io error when listing tests: " + error.message());
  }
  return {};
}

// The one test of an isolated run's child, on a worker thread named after it.
TestCompletion run_one_test(const RunOptions& options, const TestDescriptor& test) {
  auto queue = std::make_shared<CompletionQueue>();
  // The parent reruns a failed test in a child of its own.
  WorkerSettings settings = WorkerSettings::from(options);
  settings.reruns = Reruns::LeftToCaller;
  std::optional<WorkerHandle> worker = launch_test(options, settings, Launch::AsRecorded, 0, test, queue);
  TestCompletion completion = *queue->pop_until(std::nullopt);
  join_worker(worker, completion);
  return completion;
}

Ending dispatch(const Environment& env, std::span<const TestDescriptor* const> registered,
                const std::optional<IsolatedChildRequest>& child, CapturedStreams& streams) {
  auto arguments = platform::command_line_arguments();
  if (!arguments.ok())
    return Ending::failure("the command line is not valid text: " + arguments.error().message);
  const std::vector<const TestDescriptor*> child_test =
      child ? named(registered, *child) : std::vector<const TestDescriptor*>();
  const Records records = records_of(child ? std::span<const TestDescriptor* const>(child_test) : registered);
  const std::span<const TestDescriptor> tests = records.table;
  ParseOutcome parsed =
      parse_run_options(arguments.value(), env, platform::standard_output(), platform::standard_error());
  switch (parsed.kind) {
    case ParseOutcome::Kind::HelpShown: return {};
    case ParseOutcome::Kind::Rejected: return Ending::failure(parsed.message);
    case ParseOutcome::Kind::Accepted: break;
  }
  const std::string engine_error = apply_engine_settings(env, parsed.options);
  if (!engine_error.empty()) return Ending::failure(engine_error);
  // A child runs the one test its parent names: it has no shard to balance.
  if (!child) {
    const auto history_times = [&] { return history_test_seconds(env, tests); };
    if (std::string error = apply_shard_balance(env, parsed.options, history_times); !error.empty())
      return Ending::failure(std::move(error));
  }
  if (parsed.options.list_only) return list(parsed.options, tests);
  // Read before any test starts, so that a bad value stops the run on this thread.
  if (auto stack_size = stack_size_from_setting(env)) parsed.options.worker_stack_size = *stack_size;
  if (child) run_isolated_child(parsed.options, tests, *child, run_one_test);
  return run(env, parsed.options, tests, streams);
}

// The program between its start and its end, with the engine's files for its lifetime.
Ending run_program(const Environment& env, std::span<const TestDescriptor* const> tests,
                   const std::optional<IsolatedChildRequest>& child, CapturedStreams& streams) {
  // Before the program makes anything of its own (the probe of the temporary folder, the engine's
  // files): an interruption from here on removes what was made, while one that ended the program
  // at once could leave a folder made a moment before the guardian heard of it.
  // A child asked to end by its parent at the time limit ends quietly: its output is the test's.
  platform::LastWords last_words = end_interrupted_run;
  if (child) last_words = [](std::string_view) { return std::string(); };
  platform::end_cleanly_on_interrupt(std::move(last_words));
  // A child of an isolated run runs one test for its parent, which alone speaks the engine's
  // protocol. Otherwise before anything else can fail, so that the engine learns that the
  // program shards.
  std::optional<EngineProtocolFiles> protocol;
  if (!child) protocol.emplace(env);
  if (protocol && !protocol->error().empty()) return Ending::failure(protocol->error());
  if (std::string error = resolve_path_settings(env); !error.empty()) {
    return Ending::failure(std::move(error));
  }
  try {
    return dispatch(env, tests, child, streams);
  } catch (const SettingRefused& refused) {
    return Ending::failure(refused.message());
  } catch (...) {
    // A fatal runner error: the main thread's panic report, then status 101.
    (void)platform::standard_error().write(panic_report(current_panic_payload()));
    return Ending::failure();
  }
}

// The snapshot of the environment, and the settings that code anywhere reads taken from it.
Environment read_settings() {
  Environment env = process_environment();
  set_process_wide_settings(env);
  return env;
}

}  // namespace

int run_tests(std::span<const TestDescriptor* const> tests) {
  set_current_thread_name("main");
  (void)current_thread_id();
  platform::ignore_broken_pipe_signal();
  platform::adopt_orphaned_descendants();
  // The one reading of the environment, handed down to every stage that reads a setting.
  Environment env = read_settings();
  std::optional<IsolatedChildRequest> child = take_isolated_child_request(env);
  if (child && !child->set_up_by_parent)
    return end_program(Ending::failure(request_not_from_parent_message()));
  // Every entry's tests, before any runs; a child's were checked by its parent.
  if (!child) {
    if (std::string refusal = refused_registration(tests); !refusal.empty())
      return end_program(Ending::failure(std::move(refusal)));
  }
  // While no thread of the runner exists yet: a child forked by the server goes on from here.
  if (!child) {
    platform::start_guardian();
    child = start_isolation_server(tests, env);
    // A child forked by the server has the environment that its parent gave it.
    if (child) env = read_settings();
  }
  CapturedStreams streams;
  return end_program(run_program(env, tests, child, streams));
}

void run_registered_tests(std::span<const TestDescriptor* const> tests) {
  if (const int status = run_tests(tests); status != 0) exit_at_once(status);
}

}  // namespace runner
