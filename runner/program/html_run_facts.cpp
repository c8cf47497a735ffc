/*
 * Collects the facts about a run from its options, the environment and the platform into one plain
 * value, without reporting errors of its own.
 */
#include "runner/program/html_run_facts.h"

#include <variant>

#include "platform/environment.h"
#include "runner/command_line/numeric_settings.h"
#include "runner/recovery/recovery_settings.h"

namespace runner {

HtmlRunFacts gather_html_run_facts(const RunOptions& options, const Environment& env) {
  HtmlRunFacts facts;
  if (auto arguments = platform::command_line_arguments(); arguments.ok()) facts.command = arguments.value();
  facts.started_utc = utc_now_text();
  const unsigned processors = platform::logical_processor_count();
  // The option wins over the setting, and the setting over the processor count. A count of 0
  // becomes 1, so with neither given the report never shows zero threads.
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
  return facts;
}

}  // namespace runner
