/*
 * Turns the collected run data into the JSON text that the page embeds, and formats the current
 * UTC time. html_run_json passes one JsonWriter, bound to one string, through the facts, the
 * summary, the file list and the tests in that order, and the helpers append their parts to it.
 * Many members are written only when they apply or differ from a default, so a reader has to give
 * a missing key its meaning.
 */
#include "runner/reports/formatters/html_data.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <map>

#include "runner/core/text.h"
#include "runner/reports/formatters/html_json_writer.h"

namespace runner {
namespace {

// Folds the kinds into five words, so Flaky reads as "ok" and Crashed as "failed". The history
// script's SHOWN table uses the same five words for its class names; a word changed here has to
// change there too. The return after the switch covers a value outside the enumerators.
std::string_view outcome_word(TestOutcome::Kind kind) {
  switch (kind) {
    case TestOutcome::Kind::Ok:
    case TestOutcome::Kind::Flaky: return "ok";
    case TestOutcome::Kind::Failed:
    case TestOutcome::Kind::FailedWithMessage:
    case TestOutcome::Kind::Crashed: return "failed";
    case TestOutcome::Kind::Ignored: return "ignored";
    case TestOutcome::Kind::OverCriticalTime:
    case TestOutcome::Kind::TimedOut: return "timeout";
    case TestOutcome::Kind::Measured: return "bench";
  }
  return "failed";
}

// Cuts off the fraction instead of rounding: 1,999 ns gives "1" and 999 ns gives "0".
std::string microseconds(Duration d) {
  return std::to_string(std::chrono::duration_cast<std::chrono::microseconds>(d).count());
}

void write_facts(JsonWriter& json, const HtmlRunData& data) {
  const HtmlRunFacts& facts = data.facts;
  json.key("facts").nested('{');
  json.key("command").nested('[');
  for (const std::string& word : facts.command) json.text(word);
  json.close(']');
  json.member("started", facts.started_utc).count("threads", facts.threads);
  if (facts.worker_pool) json.word("workers", "pool");
  if (data.shuffle_seed) json.count("seed", *data.shuffle_seed);
  if (facts.shard) {
    // The index counts from 0 but is shown from 1: index 0 of 4 shards becomes "1/4".
    json.member("shard", std::to_string(facts.shard->index + 1) + "/" + std::to_string(facts.shard->total));
    // Recorded times are there only when the shards were balanced by them.
    if (facts.shard->recorded_seconds) json.word("shard_by", "time");
  }
  json.key("isolation").raw(facts.isolation ? "true" : "false");
  if (!facts.timeout_seconds.empty()) json.member("timeout", facts.timeout_seconds);
  json.count("retries", facts.retries);
  if (!facts.order.empty()) json.word("order", facts.order);
  if (facts.only_failed) json.word("only", "failed");
  // Until-fail takes precedence, and a round limit set with it is not written. "repeat" is
  // therefore a word, a number, or absent when repeat_rounds is 0.
  if (facts.repeat_until_fail) {
    json.word("repeat", "until-fail");
  } else if (facts.repeat_rounds != 0) {
    json.count("repeat", facts.repeat_rounds);
  }
  if (facts.max_failures) json.count("max_fail", *facts.max_failures);
  if (facts.history_path) json.member("history", *facts.history_path);
  if (facts.run_label) json.member("label", *facts.run_label);
  json.key("bench").raw(facts.bench ? "true" : "false");
  json.key("kept")
      .nested('[')
      .number(HtmlOutputBudget::per_output)
      .number(HtmlOutputBudget::in_all)
      .close(']');
  if (facts.report_thresholds) {
    json.key("thresholds").nested('{');
    const TestKind kinds[] = {TestKind::Unit, TestKind::Integration, TestKind::Doctest, TestKind::Unknown};
    for (const TestKind kind : kinds) {
      const TimeThresholds limits = facts.report_thresholds->for_kind(kind);
      // Each kind holds a pair told apart by position only: the warning limit, then the critical
      // one, both in microseconds.
      json.key(test_kind_word(kind))
          .nested('[')
          .raw(microseconds(limits.warn))
          .raw(microseconds(limits.critical));
      json.close(']');
    }
    json.close('}');
  }
  json.close('}');
}

void write_summary(JsonWriter& json, const RunSummary& summary) {
  json.key("summary").nested('{');
  json.count("passed", summary.passed)
      .count("failed", summary.failed)
      .count("ignored", summary.ignored)
      .count("measured", summary.measured)
      .count("filtered_out", summary.filtered_out);
  // An absent suite time becomes 0 here; HtmlFormatter::run_finished fills one in before it calls
  // for the JSON.
  json.key("wall").raw(microseconds(summary.suite_time.value_or(Duration{0})));
  json.close('}');
}

// A kept output as "out", and the bytes cut after it as "oc".
void write_output(JsonWriter& json, const KeptText& output) {
  if (!output.head.empty()) json.member("out", output.head);
  if (output.cut_bytes != 0) json.count("oc", output.cut_bytes);
}

// file_index must be the test's place in the "files" array, since the path itself is not written
// here. "s" and "e" place the test on the timeline, while "t" is the separately measured execution
// time and appears only when there is one.
void write_test(JsonWriter& json, const HtmlTestRecord& test, std::size_t file_index) {
  json.nested('{');
  json.member("n", test.name)
      .word("o", outcome_word(test.outcome))
      .word("k", test.benchmark ? "bench" : test_kind_word(test.kind))
      .count("r", test.taken_up)
      .count("f", file_index)
      .count("l", test.line)
      .micros("s", test.start)
      .micros("e", test.end)
      .count("w", test.lane);
  if (test.own_process) json.count("p", 1);
  if (test.exec_time) json.micros("t", *test.exec_time);
  // A missing "a" means a single attempt.
  if (test.attempts > 1) json.count("a", test.attempts);
  if (!test.message.empty()) json.member("m", test.message);
  write_output(json, test.output);
  if (!test.earlier_failures.empty()) {
    json.key("ef").nested('[');
    for (const HtmlAttempt& attempt : test.earlier_failures) {
      json.nested('{').word("o", outcome_word(attempt.outcome));
      if (!attempt.message.empty()) json.member("m", attempt.message);
      write_output(json, attempt.output);
      json.close('}');
    }
    json.close(']');
  }
  if (test.outcome == TestOutcome::Kind::Measured) {
    const SampleSummary& figures = test.measurement.summary;
    // The four figures are known by position: minimum, median, maximum, then throughput. The raw
    // samples follow in "bs".
    json.key("b").nested('[').real(figures.min).real(figures.median).real(figures.max);
    json.number(test.measurement.mb_per_s).close(']');
    json.key("bs").nested('[');
    for (double sample : test.measurement.samples) json.real(sample);
    json.close(']');
  }
  json.close('}');
}

}  // namespace

std::string html_run_json(const HtmlRunData& data) {
  std::string out;
  // Only a starting size: 1,000 tests reserve 96,256 bytes, and the string grows past that when
  // messages or outputs need it.
  out.reserve(256 + data.tests.size() * 96);
  JsonWriter json(out);
  json.open('{');
  write_facts(json, data);
  write_summary(json, data.summary);

  // Source files are named once and referred to by index.
  std::map<std::string_view, std::size_t> file_index;
  std::vector<std::string_view> files;
  for (const HtmlTestRecord& test : data.tests) {
    // files.size() is the index a new path would get, and emplace leaves the map unchanged for a
    // known one: paths a, b, a give files [a, b] and indexes 0, 1, 0. The views point into
    // data.tests, which must not change during the call.
    if (file_index.emplace(test.source_path, files.size()).second) files.push_back(test.source_path);
  }
  json.key("files").nested('[');
  for (std::string_view file : files) json.text(file);
  json.close(']');
  json.key("tests").nested('[');
  // at() finds every path, because the loop above went over the same tests.
  for (const HtmlTestRecord& test : data.tests) write_test(json, test, file_index.at(test.source_path));
  json.close(']');
  json.close('}');
  return out;
}

std::string utc_now_text() {
  using namespace std::chrono;
  const auto now = floor<seconds>(system_clock::now());
  const auto day = floor<days>(now);
  const year_month_day date{day};
  // The time since midnight is split into fields: 57,709 seconds become 16:01:49.
  const hh_mm_ss time{now - day};
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02ld:%02ld:%02ldZ", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<long>(time.hours().count()), static_cast<long>(time.minutes().count()),
                static_cast<long>(time.seconds().count()));
  return text;
}

}  // namespace runner
