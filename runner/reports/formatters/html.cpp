/*
 * Gathers a record for each finished test in data_ while the run goes on and writes the page from
 * run_finished, so nothing reaches the output stream before that. test_started gives a test a lane
 * and a sequence number and remembers both in running_; test_finished looks that entry up by name,
 * copies its values into the record and frees the lane. latest_end_ follows the latest end seen,
 * for results that have no timing of their own.
 */
#include "runner/reports/formatters/html.h"

#include <algorithm>

#include "runner/reports/formatters/html_history.h"
#include "runner/reports/formatters/html_page.h"

namespace runner {

HtmlFormatter::HtmlFormatter(platform::OutputStream& out, bool show_output, HtmlRunFacts facts)
    : out_(out), show_output_(show_output) {
  data_.facts = std::move(facts);
}

IoError HtmlFormatter::run_started(std::uint64_t test_count, std::optional<std::uint64_t> shuffle_seed) {
  data_.shuffle_seed = shuffle_seed;
  data_.tests.reserve(test_count);
  return {};
}

// Reuses the lowest index whose flag is false and adds a lane only when there is none: flags
// {true, false, true} give lane 1, while {true, true} give lane 2 and a third flag. The index is
// computed before push_back, which may invalidate the iterator.
std::size_t HtmlFormatter::take_lane() {
  const auto free = std::find(lane_busy_.begin(), lane_busy_.end(), false);
  const auto lane = static_cast<std::size_t>(free - lane_busy_.begin());
  if (free == lane_busy_.end()) {
    lane_busy_.push_back(true);
  } else {
    *free = true;
  }
  return lane;
}

IoError HtmlFormatter::test_started(const TestDescriptor& test) {
  running_.push_back({std::string(test.name), take_lane(), taken_up_++});
  return {};
}

IoError HtmlFormatter::test_finished(const TestDescriptor& test, const TestOutcome& outcome,
                                     std::optional<Duration> exec_time, std::string_view captured,
                                     const RunSummary&) {
  HtmlTestRecord record;
  if (outcome.timing) {
    record.start = outcome.timing->start;
    record.end = outcome.timing->start + outcome.timing->duration;
    latest_end_ = std::max(latest_end_, record.end);
  } else {
    // Never ran: a mark at the latest moment the results so far reached.
    record.start = record.end = latest_end_;
  }
  const auto started =
      std::find_if(running_.begin(), running_.end(), [&](const Running& r) { return r.name == test.name; });
  if (started != running_.end()) {
    record.lane = started->lane;
    record.taken_up = started->taken_up;
    // The lane number is read through the iterator, so the flag has to be cleared before erase
    // removes the entry.
    lane_busy_[started->lane] = false;
    running_.erase(started);
  } else {
    // Reported without a start (an ignored test): on the lowest lane free now.
    record.lane = take_lane();
    lane_busy_[record.lane] = false;
    record.taken_up = taken_up_++;
  }
  record.name = test.name;
  record.outcome = outcome.kind;
  record.kind = test.kind;
  record.benchmark = test.run.kind == RunFunction::Kind::Benchmark;
  record.own_process = wants_own_process(test);
  record.source_path = test.source_path;
  record.line = test.start_line;
  record.exec_time = exec_time;
  if (outcome.has_failure_message()) record.message = outcome.message;
  if (outcome.kind == TestOutcome::Kind::Ignored) record.message = outcome.message;
  // The last attempt draws on the shared budget before the earlier failures below, which are
  // offered to it whatever show_output_ says.
  if (show_output_ || !outcome.passed()) record.output = output_budget_.keep(captured);
  if (outcome.reruns) {
    record.attempts = outcome.reruns->attempts;
    for (const FailedAttempt& attempt : outcome.reruns->earlier_failures)
      record.earlier_failures.push_back({attempt.kind, attempt.message, output_budget_.keep(attempt.output)});
  }
  record.measurement = outcome.measurement;
  data_.tests.push_back(std::move(record));
  return {};
}

IoError HtmlFormatter::run_finished(const RunSummary& summary) {
  data_.summary = summary.counts();
  // A run cut short before it timed itself lasted until its last result.
  data_.summary.suite_time = summary.suite_time.value_or(latest_end_);
  // The page goes out in three parts, so that the run data is never copied.
  const bool with_history = data_.facts.history != nullptr;
  // The first failed write ends the report and its error is returned. html_history_json
  // dereferences the history pointer, so it is called only when one is set.
  if (IoError error = out_.write(html_page_before_data(with_history))) return error;
  if (IoError error = out_.write(html_run_json(data_))) return error;
  return out_.write(html_page_after_data(with_history ? html_history_json(data_) : std::string()));
}

}  // namespace runner
