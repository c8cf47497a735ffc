#include "runner/reports/formatters/html_history.h"

#include <algorithm>
#include <charconv>
#include <span>

#include "runner/reports/formatters/html_json_writer.h"

namespace runner {
namespace {

// One letter for an outcome in a test's strip: passed, failed, timed out, ignored, measured.
char outcome_letter(TestOutcome::Kind kind) {
  switch (kind) {
    case TestOutcome::Kind::Ok:
    case TestOutcome::Kind::Flaky: return 'p';
    case TestOutcome::Kind::Failed:
    case TestOutcome::Kind::FailedWithMessage:
    case TestOutcome::Kind::Crashed: return 'f';
    case TestOutcome::Kind::OverCriticalTime:
    case TestOutcome::Kind::TimedOut: return 't';
    case TestOutcome::Kind::Ignored: return 'i';
    case TestOutcome::Kind::Measured: return 'm';
  }
  return 'f';
}

// A test's strip, oldest first and this run last: its outcome, its duration and its run's label.
struct StripEntry {
  char outcome;
  std::optional<Duration> duration;
  const std::optional<std::string>* label;
};

std::vector<StripEntry> strip_of(const HtmlHistory& history, const HtmlTestRecord& test) {
  std::vector<StripEntry> strip;
  strip.reserve(kHtmlHistoryRuns);
  if (const auto found = history.earlier.find(test.name); found != history.earlier.end()) {
    for (auto past = found->second.rbegin(); past != found->second.rend(); ++past)
      strip.push_back({outcome_letter(past->outcome), past->duration, &history.run_labels[past->run]});
  }
  std::optional<Duration> duration;
  if (test.outcome != TestOutcome::Kind::Ignored) duration = test.exec_time.value_or(test.end - test.start);
  strip.push_back({outcome_letter(test.outcome), duration, &history.label});
  return strip;
}

using Strips = std::vector<std::vector<StripEntry>>;

// Each test's strip as one string, its letters and then its durations in microseconds ("-":
// unknown), separated by spaces: "ppf 120 131 -". One string a test keeps a large page's
// memory small; the page splits a strip when it draws its row.
void write_strips(JsonWriter& json, const Strips& strips) {
  json.key("tests").nested('[');
  std::string text;
  for (const std::vector<StripEntry>& strip : strips) {
    text = '"';
    for (const StripEntry& entry : strip) text += entry.outcome;
    for (const StripEntry& entry : strip) {
      char digits[24] = {' ', '-'};
      char* end = digits + 2;
      if (entry.duration) {
        const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(*entry.duration).count();
        end = std::to_chars(digits + 1, digits + sizeof digits, micros).ptr;
      }
      text.append(digits, end);
    }
    text += '"';
    json.raw(text);
  }
  json.close(']');
}

// A test that both passed and failed under one run label among its strip's runs, under the label
// where it failed most often.
struct FlakyOverTime {
  std::size_t test = 0;  // its place in the run data's tests
  std::string label;
  std::size_t failed = 0;
  std::size_t runs = 0;  // the runs of the label that ran it
};

// The most flaky tests the page lists; it counts the others.
constexpr std::size_t kFlakyListed = 50;

// Most flaky first: by the share of failed runs, then by the number of runs.
std::vector<FlakyOverTime> flaky_over_time(const Strips& strips) {
  std::vector<FlakyOverTime> flaky;
  for (std::size_t i = 0; i < strips.size(); ++i) {
    // Failed and passed runs by label (a strip holds few); runs without a label are of no known
    // code and are left out.
    struct LabelCounts {
      std::string_view label;
      std::size_t failed = 0;
      std::size_t passed = 0;
    };
    std::vector<LabelCounts> by_label;
    for (const StripEntry& entry : strips[i]) {
      if (!*entry.label || entry.outcome == 'i') continue;
      const std::string_view label = **entry.label;
      auto counts = std::find_if(by_label.begin(), by_label.end(),
                                 [&](const LabelCounts& c) { return c.label == label; });
      if (counts == by_label.end()) counts = by_label.insert(by_label.end(), LabelCounts{label});
      ++(entry.outcome == 'f' || entry.outcome == 't' ? counts->failed : counts->passed);
    }
    std::optional<FlakyOverTime> worst;
    for (const auto& [label, failed, passed] : by_label) {
      if (failed == 0 || passed == 0) continue;
      const std::size_t runs = failed + passed;
      if (!worst || failed * worst->runs > worst->failed * runs)
        worst = FlakyOverTime{i, std::string(label), failed, runs};
    }
    if (worst) flaky.push_back(std::move(*worst));
  }
  std::stable_sort(flaky.begin(), flaky.end(), [](const FlakyOverTime& a, const FlakyOverTime& b) {
    if (a.failed * b.runs != b.failed * a.runs) return a.failed * b.runs > b.failed * a.runs;
    return a.runs > b.runs;
  });
  return flaky;
}

void write_flaky(JsonWriter& json, const HtmlRunData& data, const Strips& strips) {
  const std::vector<FlakyOverTime> all = flaky_over_time(strips);
  json.count("flaky_count", all.size()).key("flaky").nested('[');
  for (const FlakyOverTime& flaky : std::span(all).first(std::min(all.size(), kFlakyListed))) {
    json.nested('{').count("i", flaky.test).member("n", data.tests[flaky.test].name);
    json.member("label", flaky.label).count("failed", flaky.failed).count("runs", flaky.runs).close('}');
  }
  json.close(']');
}

// Each benchmark of the run against the baseline.
void write_benchmarks(JsonWriter& json, const HtmlRunData& data) {
  const HtmlHistory& history = *data.facts.history;
  json.member("baseline", history.baseline_described);
  json.key("bench").nested('[');
  for (std::size_t i = 0; i < data.tests.size(); ++i) {
    const HtmlTestRecord& test = data.tests[i];
    if (test.outcome != TestOutcome::Kind::Measured) continue;
    json.nested('{').count("i", i).member("n", test.name).key("now").real(test.measurement.summary.median);
    const HtmlBenchVerdict verdict = history.compare_bench(test.name, test.measurement.samples);
    if (verdict.before_median) {
      json.key("base").real(*verdict.before_median).key("ratio").real(verdict.ratio);
      json.key("p").real(verdict.p_value);
    }
    json.member("v", verdict.verdict);
    json.close('}');
  }
  json.close(']');
}

}  // namespace

std::string html_history_json(const HtmlRunData& data) {
  const HtmlHistory& history = *data.facts.history;
  std::string out;
  out.reserve(64 + data.tests.size() * 64);
  JsonWriter json(out);
  json.open('{').count("runs", history.run_labels.size()).count("kept", kHtmlHistoryRuns);
  if (history.label) json.member("label", *history.label);
  Strips strips;
  strips.reserve(data.tests.size());
  for (const HtmlTestRecord& test : data.tests) strips.push_back(strip_of(history, test));
  write_strips(json, strips);
  write_flaky(json, data, strips);
  if (history.compare_bench) write_benchmarks(json, data);
  json.close('}');
  return out;
}

}  // namespace runner
