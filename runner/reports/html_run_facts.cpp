/*
 * Gathers the facts about a run from its options, the environment and the platform. A source that
 * cannot be read leaves its fields at their defaults.
 */
#include "runner/reports/html_run_facts.h"

#include <variant>

#include "platform/environment.h"
#include "runner/command_line/numeric_settings.h"
#include "runner/execution/isolation_settings.h"

namespace runner {

HtmlRunFacts gather_html_run_facts(const RunOptions& options, const Environment& env) {
  HtmlRunFacts facts;
  if (auto arguments = platform::command_line_arguments(); arguments.ok()) facts.command = arguments.value();
  facts.started_utc = utc_now_text();
  const unsigned processors = platform::logical_processor_count();
  // The option wins over the environment setting, which wins over the processor count, with 0
  // processors taken as 1. value_or evaluates its argument first, so the setting is read even when
  // the option is given.
  facts.threads = options.thread_count.value_or(
      thread_count_from_setting(env).value_or(processors == 0 ? 1 : processors));
  facts.shard = options.shard;
  const auto settings = read_isolation_settings(env);
  if (const auto* isolation = std::get_if<IsolationSettings>(&settings)) {
    facts.isolation = isolation->process_isolation;
    if (isolation->timeout) facts.timeout_seconds = isolation->timeout->seconds_text;
    facts.retries = isolation->retries;
  }
  facts.time_limits = options.time_limits;
  facts.bench = options.benchmark_mode;
  return facts;
}

}  // namespace runner
