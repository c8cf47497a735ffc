// The run data that the HTML report embeds: what the run was (its settings),
// and every test with its place on the timeline, as one JSON document.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runner/core/events.h"
#include "runner/core/report_thresholds.h"
#include "runner/core/run_options.h"
#include "runner/reports/formatters/html_kept_text.h"

namespace runner {

struct HtmlHistory;

// Facts of the run that the report interface does not carry, gathered where
// the report files are opened.
struct HtmlRunFacts {
  std::vector<std::string> command;  // the program and its arguments
  std::string started_utc;           // "2026-12-14T16:01:49Z"
  std::size_t threads = 1;
  std::optional<Shard> shard;
  bool isolation = false;
  std::string timeout_seconds;  // empty: no per-test time limit
  std::uint32_t retries = 0;
  std::optional<ReportThresholds> report_thresholds;  // with --report-time / --ensure-time
  bool bench = false;
  // The settings that chose and ordered the tests, each shown only when in force.
  bool worker_pool = false;                   // long-lived workers take the tests one after another
  std::string_view order;                     // the history's order: "failed-first" or "slow-first"
  bool only_failed = false;                   // only the tests that failed in their latest recorded run
  std::uint64_t repeat_rounds = 0;            // 0: one round
  bool repeat_until_fail = false;             // rounds until one fails, at most repeat_rounds
  std::optional<std::uint64_t> max_failures;  // no test starts after this many failures
  std::optional<std::string> history_path;
  std::optional<std::string> run_label;        // with the run history only
  std::shared_ptr<const HtmlHistory> history;  // with the run history only
};

// An earlier attempt of a test that was run again.
struct HtmlAttempt {
  TestOutcome::Kind outcome = TestOutcome::Kind::Failed;
  std::string message;
  KeptText output;
};

// One test as the report shows it. Times are from the start of the run.
struct HtmlTestRecord {
  std::string name;
  TestOutcome::Kind outcome = TestOutcome::Kind::Ok;
  TestKind kind = TestKind::Unknown;
  bool benchmark = false;
  bool own_process = false;  // its attributes give it a child process of its own
  std::size_t taken_up = 0;  // the run took it up as its taken_up-th test: registration order unless shuffled
  std::string source_path;
  std::uint64_t line = 0;
  Duration start{0};
  Duration end{0};
  std::size_t lane = 0;
  std::optional<Duration> exec_time;  // the runner's own measure, when it gave one
  std::string message;                // a failure's message, or the reason a test was ignored
  KeptText output;
  std::uint32_t attempts = 1;
  std::vector<HtmlAttempt> earlier_failures;
  BenchMeasurement measurement;  // Measured only
};

struct HtmlRunData {
  HtmlRunFacts facts;
  std::optional<std::uint64_t> shuffle_seed;
  std::vector<HtmlTestRecord> tests;
  RunSummary summary;  // counts and wall time only
};

// The JSON document, safe to place inside a <script type="application/json">
// element: `<`, `>`, `&`, U+2028 and U+2029 appear only as \u escapes, and
// invalid UTF-8 is replaced.
std::string html_run_json(const HtmlRunData& data);

// "2026-12-14T16:01:49Z" for the current time.
std::string utc_now_text();

}  // namespace runner
