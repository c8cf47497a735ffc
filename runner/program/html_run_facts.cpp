#include "runner/program/html_run_facts.h"

#include <variant>

#include "platform/environment.h"
#include "runner/command_line/numeric_settings.h"
#include "runner/core/setting_message.h"
#include "runner/execution/scheduling_settings.h"
#include "runner/history/history_settings.h"
#include "runner/program/repeat_rounds.h"
#include "runner/recovery/recovery_settings.h"

namespace runner {
namespace {

// The history's and the repeat's readers refuse a bad value by throwing; the run has read them
// before it gets here, so a refused one only leaves its facts out.
void add_history_and_repeat(HtmlRunFacts& facts, const Environment& env) {
  try {
    const history::HistorySettings history = history::read_history_settings(env);
    facts.order = history::order_word(history.order);
    facts.only_failed = history.only_failed;
    // A label names the run only in the history it is recorded in.
    if (history.path) {
      facts.history_path = history.path;
      facts.run_label = history.label;
    }
  } catch (const SettingRefused&) {
  }
  try {
    if (const std::optional<RepeatSetting> repeat = read_repeat_setting(env)) {
      facts.repeat_rounds = repeat->rounds;
      facts.repeat_until_fail = repeat->until_fail;
    }
  } catch (const SettingRefused&) {
  }
}

}  // namespace

HtmlRunFacts gather_html_run_facts(const RunOptions& options, const Environment& env) {
  HtmlRunFacts facts;
  if (auto arguments = platform::command_line_arguments(); arguments.ok()) facts.command = arguments.value();
  facts.started_utc = utc_now_text();
  const unsigned processors = platform::logical_processor_count();
  facts.threads = options.thread_count.value_or(
      thread_count_from_setting(env).value_or(processors == 0 ? 1 : processors));
  facts.shard = options.shard;
  const auto settings = read_recovery_settings(env);
  if (const auto* recovery = std::get_if<RecoverySettings>(&settings)) {
    // --force-run-in-process outranks the isolation setting for the run.
    facts.isolation = recovery->process_isolation && !options.force_in_process;
    if (recovery->timeout) facts.timeout_seconds = recovery->timeout->seconds_text;
    facts.retries = recovery->retries;
  }
  facts.report_thresholds = options.report_thresholds;
  facts.bench = options.benchmark_mode;
  const auto scheduling = read_scheduling_settings(env);
  if (const auto* read = std::get_if<SchedulingSettings>(&scheduling)) {
    facts.worker_pool = read->workers == WorkerMode::Pool;
    facts.max_failures = read->max_failures;
  }
  add_history_and_repeat(facts, env);
  return facts;
}

}  // namespace runner
