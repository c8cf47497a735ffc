/*
 * Writes every event of a listing or a run as one JSON object on a line of its own. Each formatter
 * method builds a JsonLine, adds members in the order they are to appear, and ends with write_to,
 * whose error goes back to the caller. Nothing is remembered from one event to the next, so counts
 * and times are those passed in by the caller.
 */
#include "runner/reports/formatters/json.h"

#include <string>

#include "runner/core/settings.h"
#include "runner/core/text.h"
#include "runner/reports/formatters/json_escape.h"
#include "runner/reports/formatters/seconds_text.h"

namespace runner {
namespace {

// One event line: "{ ", members separated by ", ", " }" and a line feed.
class JsonLine {
 public:
  // A fixed word: event types and event names, copied without escaping.
  JsonLine& word(std::string_view key, std::string_view value) {
    // A quote or backslash in the value would break the line, so names, paths and messages have to
    // go through text() instead.
    start_member(key);
    line_ += '"';
    line_ += value;
    line_ += '"';
    return *this;
  }
  JsonLine& text(std::string_view key, std::string_view value) {
    start_member(key);
    append_json_string(line_, value);
    return *this;
  }
  JsonLine& count(std::string_view key, std::uint64_t value) {
    start_member(key);
    line_ += std::to_string(value);
    return *this;
  }
  JsonLine& flag(std::string_view key, bool value) {
    start_member(key);
    line_ += value ? "true" : "false";
    return *this;
  }
  JsonLine& real(std::string_view key, double value) {
    start_member(key);
    line_ += shortest_decimal(value);
    return *this;
  }
  JsonLine& seconds(std::string_view key, Duration value) {
    start_member(key);
    line_ += seconds_text(value);
    return *this;
  }

  IoError write_to(platform::OutputStream& out) {
    // This closes the object for good: members added later would land behind the brace, and a
    // second call would add another one. The stream gets the whole line in a single write.
    line_ += " }\n";
    return out.write(line_);
  }

 private:
  // Keys are copied without escaping, so they must be plain words. The separator goes before each
  // member but the first: a word and a count give { "type": "suite", "passed": 3 }.
  void start_member(std::string_view key) {
    if (!first_) line_ += ", ";
    first_ = false;
    line_ += '"';
    line_ += key;
    line_ += "\": ";
  }

  std::string line_ = "{ ";
  bool first_ = true;
};

// A flaky test passed in the end and is reported as ok. Every kind not named here counts as
// failed, timeouts included. A measured outcome does not get this far, since test_finished returns
// before asking.
const char* result_word(TestOutcome::Kind kind) {
  switch (kind) {
    case TestOutcome::Kind::Ok:
    case TestOutcome::Kind::Flaky: return "ok";
    case TestOutcome::Kind::Ignored: return "ignored";
    default: return "failed";
  }
}

}  // namespace

IoError JsonFormatter::listing_started() {
  return JsonLine{}.word("type", "suite").word("event", "discovery").write_to(out_);
}

// The kind is written unescaped as the event type, so callers must pass a plain word. The ignore
// message is present even when there is none, as an empty string.
IoError JsonFormatter::test_listed(const TestDescriptor& test, std::string_view kind) {
  JsonLine line;
  line.word("type", kind)
      .word("event", "discovered")
      .text("name", test.name)
      .flag("ignore", test.ignore)
      .text("ignore_message", test.ignore_message.value_or(""))
      .text("source_path", test.source_path)
      .count("start_line", test.start_line)
      .count("start_col", test.start_col)
      .count("end_line", test.end_line)
      .count("end_col", test.end_col);
  // The members below appear only when this setting is on; otherwise the line ends at "end_col".
  if (process_wide_settings().listing_shows_test_kind) {
    line.word("test_kind", test_kind_word(test.kind));
    // A test's own settings, for discovery (CTest's TIMEOUT); absent when it has none.
    if (test.timeout_seconds) line.real("timeout", *test.timeout_seconds);
    // What counts is whether a value is set, so an explicit 0 is still written.
    if (test.retries) line.count("retries", *test.retries);
    if (test.isolated) line.flag("isolated", true);
    // What keeps tests apart, for discovery (CTest's RESOURCE_LOCK and PROCESSORS).
    if (!test.group.empty()) line.text("group", test.group);
    if (test.slots > 1) line.count("slots", test.slots);
  }
  return line.write_to(out_);
}

// Ignored entries are reported beside the total and not added to it: 5 tests, 2 benchmarks and 1
// ignored give a total of 7.
IoError JsonFormatter::listing_finished(const ListingSummary& summary) {
  return JsonLine{}
      .word("type", "suite")
      .word("event", "completed")
      .count("tests", summary.tests)
      .count("benchmarks", summary.benchmarks)
      .count("total", summary.tests + summary.benchmarks)
      .count("ignored", summary.ignored)
      .write_to(out_);
}

IoError JsonFormatter::run_started(std::uint64_t test_count, std::optional<std::uint64_t> shuffle_seed) {
  JsonLine line;
  line.word("type", "suite").word("event", "started").count("test_count", test_count);
  // A seed of 0 is written too, since only an absent seed leaves the member out.
  if (shuffle_seed) line.count("shuffle_seed", *shuffle_seed);
  return line.write_to(out_);
}

IoError JsonFormatter::test_started(const TestDescriptor& test) {
  return JsonLine{}.word("type", "test").word("event", "started").text("name", test.name).write_to(out_);
}

// The event word is "timeout", but the line carries no result; that comes from test_finished as a
// separate event.
IoError JsonFormatter::test_still_running(const TestDescriptor& test) {
  return JsonLine{}.word("type", "test").word("event", "timeout").text("name", test.name).write_to(out_);
}

IoError JsonFormatter::test_finished(const TestDescriptor& test, const TestOutcome& outcome,
                                     std::optional<Duration> exec_time, std::string_view captured,
                                     const RunSummary&) {
  JsonLine line;
  // Benchmarks have a line of their own shape and return early, so execution time, captured output
  // and attempts are not written for them.
  if (outcome.kind == TestOutcome::Kind::Measured) {
    const SampleSummary& figures = outcome.measurement.summary;
    line.word("type", "bench")
        .text("name", test.name)
        .real("median", figures.median)
        .real("deviation", figures.max - figures.min);
    // The deviation above is the full spread of the samples: a minimum of 1.5 and a maximum of 4
    // give 2.5. A throughput of 0 leaves its member out.
    if (outcome.measurement.mb_per_s != 0) line.count("mib_per_second", outcome.measurement.mb_per_s);
    return line.write_to(out_);
  }

  line.word("type", "test").text("name", test.name).word("event", result_word(outcome.kind));
  if (exec_time) line.seconds("exec_time", *exec_time);
  // Output of a passed test is written only when show_output_ is set, and empty output gets no
  // member at all.
  if (!captured.empty() && (show_output_ || !outcome.passed())) {
    line.text("stdout", captured);
  }
  // At most one of these branches applies, so a line has either a message or a reason, never both.
  // An ignored test without a reason gets neither.
  if (outcome.has_failure_message()) {
    line.text("message", outcome.message);
  } else if (outcome.kind == TestOutcome::Kind::OverCriticalTime) {
    line.word("reason", "time limit exceeded");
  } else if (outcome.kind == TestOutcome::Kind::Ignored && !outcome.message.empty()) {
    line.text("message", outcome.message);
  }
  // This tells a flaky pass from a plain one, as both have the event "ok".
  if (outcome.reruns) line.count("attempts", outcome.reruns->attempts);
  return line.write_to(out_);
}

IoError JsonFormatter::run_finished(const RunSummary& summary) {
  JsonLine line;
  line.word("type", "suite")
      .word("event", summary.succeeded() ? "ok" : "failed")
      .count("passed", summary.passed)
      .count("failed", summary.failed)
      .count("ignored", summary.ignored)
      .count("measured", summary.measured)
      .count("filtered_out", summary.filtered_out);
  // A run without a measured time has no "exec_time" member, rather than one of zero.
  if (summary.suite_time) line.seconds("exec_time", *summary.suite_time);
  return line.write_to(out_);
}

}  // namespace runner
