/*
 * Reads earlier runs from a history store to filter, order and compare the tests of one round,
 * then records the round in that store. Control starts at read, which keeps the tests and fills
 * latest_ and the benchmark baseline; arrange, observers and add_to_page build on that state, and
 * write comes last because it hands over what the recorder collected. A round's methods report
 * failure as text, where an empty string means success. Building that text dereferences the
 * settings' path, so a round needs settings that have one. history_test_seconds stands apart and
 * opens a store of its own.
 */
#include "runner/program/history_round.h"

#include "platform/environment.h"
#include "platform/output_stream.h"
#include "runner/history/test_order.h"
#include "runner/reports/formatters/html_history.h"

namespace runner {
namespace {

// Arguments are joined by single spaces without quoting, so `a b` and `c` come out as `a b c`.
// When the platform cannot give the arguments the result is empty, and the run is still recorded.
std::string joined_command_line() {
  auto arguments = platform::command_line_arguments();
  if (!arguments.ok()) return {};
  std::string line;
  for (const std::string& argument : arguments.value()) {
    if (!line.empty()) line += ' ';
    line += argument;
  }
  return line;
}

// The views borrow the names' text, so the result must not outlive the tests it was made from.
std::vector<std::string_view> names_of(std::span<const TestDescriptor> tests) {
  std::vector<std::string_view> names;
  names.reserve(tests.size());
  for (const TestDescriptor& test : tests) names.push_back(test.name);
  return names;
}

// Every runner setting in force, one NAME=VALUE a line.
std::string settings_in_force(const Environment& env) {
  std::string text;
  for (const std::string& name : env.names_starting_with("ITEST_")) {
    if (auto value = env(name)) text += name + "=" + *value + "\n";
  }
  return text;
}

}  // namespace

std::string history_error(const std::string& path, const std::string& reason) {
  return "the run history " + std::string(setting::kHistory) + "=`" + path + "` cannot be used: " + reason;
}

std::variant<RecordedSeconds, std::string> history_test_seconds(const Environment& env,
                                                                std::span<const TestDescriptor> tests) {
  const std::string path = env(setting::kHistory).value_or("");
  const std::optional<std::string> label = env(setting::kRunLabel);
  // An empty label counts as no label. This is checked before the store is opened, so a missing
  // label is reported even when the history could not be used either.
  if (!label || label->empty()) {
    return std::string(setting::kShardBy) + "=time from the run history needs " +
           std::string(setting::kRunLabel) +
           ": give the shards of one run the same label (a commit, a CI pipeline), whose runs are "
           "not read, so that every shard splits the tests alike";
  }
  auto opened = history::HistoryStore::open(path);
  // After this return `opened` is known to hold the store, which the std::get below relies on.
  // `opened` also owns the store and keeps it alive through the query.
  if (auto* error = std::get_if<std::string>(&opened)) return history_error(path, *error);
  const std::vector<std::string_view> names = names_of(tests);
  std::string error;
  const auto latest =
      std::get<std::unique_ptr<history::HistoryStore>>(opened)->latest_results(names, error, *label);
  if (!error.empty()) return history_error(path, error);
  RecordedSeconds seconds;
  for (const auto& [name, duration] : history::recorded_durations(latest)) {
    // Whole units become fractional seconds, so 1500 ms is stored as 1.5.
    seconds.emplace(name, std::chrono::duration<double>(duration).count());
  }
  return seconds;
}

// Both arguments are kept as references and must outlive the round.
HistoryRound::HistoryRound(history::HistoryStore& store, const history::HistorySettings& settings)
    : store_(store), settings_(settings) {}

namespace {

// Which earlier run the benchmarks are compared with, as the report names it.
std::string baseline_described(const history::HistorySettings& settings) {
  if (settings.bench_baseline) return "the newest run labelled `" + *settings.bench_baseline + "`";
  if (settings.label) return "the previous run labelled `" + *settings.label + "`";
  return "the previous run without a label";
}

}  // namespace

std::string HistoryRound::read_baseline(std::span<const TestDescriptor> tests, const RunOptions& options) {
  std::vector<std::string_view> names;
  for (const TestDescriptor& test : tests) {
    if (test.run.kind == RunFunction::Kind::Benchmark) names.push_back(test.name);
  }
  // Without benchmarks the store is not asked, and baseline_ and bench_report_ stay empty.
  // observers then returns the recorder alone, and the page gets no comparison.
  if (names.empty()) return {};
  std::string error;
  auto samples = store_.benchmark_samples(
      names, settings_.bench_baseline ? settings_.bench_baseline : settings_.label, error);
  if (!error.empty()) return history_error(*settings_.path, error);
  // The console keeps standard output when it carries a machine-read format.
  const bool machine_read = options.format == OutputFormat::Json || options.format == OutputFormat::Junit;
  // This copy must come before the move below. The page compares against baseline_, while the
  // report takes the samples themselves.
  baseline_ = samples;
  bench_report_.emplace(std::move(samples), baseline_described(settings_),
                        machine_read ? platform::standard_error() : platform::standard_output());
  return {};
}

namespace {

// A recorded word that matches none of these is shown as a failure, not dropped.
TestOutcome::Kind outcome_kind(std::string_view recorded) {
  if (recorded == history::kPassed) return TestOutcome::Kind::Ok;
  if (recorded == history::kTimedOut) return TestOutcome::Kind::TimedOut;
  if (recorded == history::kOverTime) return TestOutcome::Kind::OverCriticalTime;
  if (recorded == history::kIgnored) return TestOutcome::Kind::Ignored;
  if (recorded == history::kMeasured) return TestOutcome::Kind::Measured;
  return TestOutcome::Kind::Failed;
}

HtmlBenchVerdict page_verdict(const BaselineComparison& compared) {
  HtmlBenchVerdict verdict;
  // A comparison that could not be made carries its reason in `missing`. The reason takes the
  // place of the verdict word, and the median, ratio and p-value keep their defaults.
  if (!compared.missing.empty()) {
    verdict.verdict = compared.missing;
    return verdict;
  }
  verdict.verdict = verdict_word(compared.comparison.verdict);
  verdict.before_median = compared.before_median;
  verdict.ratio = compared.comparison.ratio;
  verdict.p_value = compared.comparison.p_value;
  return verdict;
}

}  // namespace

// Call it after read, which sets tests_ and baseline_. `facts` is assigned only at the end, so a
// failed read leaves it as it was.
std::string HistoryRound::add_to_page(HtmlRunFacts& facts) {
  const std::vector<std::string_view> names = names_of(tests_);
  std::string error;
  // One run fewer than kHtmlHistoryRuns is requested, leaving one place for the run in progress.
  history::RecentResults recent = store_.recent_results(names, kHtmlHistoryRuns - 1, error);
  if (!error.empty()) return history_error(*settings_.path, error);
  auto page = std::make_shared<HtmlHistory>();
  page->label = settings_.label;
  page->run_labels = std::move(recent.run_labels);
  page->earlier.reserve(recent.tests.size());
  for (const auto& [name, results] : recent.tests) {
    // This must precede the lookup below, since operator[] would create an empty entry for a test
    // without earlier results.
    if (results.empty()) continue;
    std::vector<HtmlPastResult>& shown = page->earlier[name];
    shown.reserve(results.size());
    for (const history::PastResult& result : results)
      shown.push_back({result.run, outcome_kind(result.outcome), result.duration});
  }
  if (baseline_) {
    // The baseline is captured by value because the page is shared and may outlive this round.
    page->compare_bench = [baseline = *baseline_](std::string_view name, std::span<const double> now) {
      return page_verdict(compare_with_baseline(baseline, name, now));
    };
    page->baseline_described = baseline_described(settings_);
  }
  facts.history = std::move(page);
  return {};
}

// The pointers lead into this object, so it must stay in place while they are used. Call it after
// read, which creates the benchmark report.
std::vector<RunObserver*> HistoryRound::observers() {
  std::vector<RunObserver*> observers = {&recorder_};
  if (bench_report_) observers.push_back(&*bench_report_);
  return observers;
}

std::string HistoryRound::read(std::span<const TestDescriptor> tests, const RunOptions& options) {
  // Only the span is kept, so the descriptors must live as long as later calls use them.
  tests_ = tests;
  if (options.benchmark_mode) {
    if (std::string error = read_baseline(tests, options); !error.empty()) return error;
  }
  // When the settings need nothing from the history, latest_ stays unread until recorded_seconds
  // first asks for it.
  if (!settings_.reads_history()) return {};
  return read_latest();
}

std::string HistoryRound::read_latest() {
  // Set before the attempt, so that after a failed read recorded_seconds does not query the store
  // again for each test.
  latest_read_ = true;
  const std::vector<std::string_view> names = names_of(tests_);
  std::string error;
  latest_ = store_.latest_results(names, error);
  return error.empty() ? std::string() : history_error(*settings_.path, error);
}

std::optional<double> HistoryRound::recorded_seconds(std::string_view name) {
  // The estimate is a convenience: a history that cannot be read leaves it out.
  if (!latest_read_) (void)read_latest();
  const auto found = latest_.find(std::string(name));
  // A test may be known to the history and still have no duration. Both cases give no estimate,
  // rather than zero.
  if (found == latest_.end() || !found->second.duration) return std::nullopt;
  return std::chrono::duration<double>(*found->second.duration).count();
}

// Works from latest_ as it stands and does not read it, so read must have run first. Filtering
// comes before ordering, so only the tests that remain are sorted.
void HistoryRound::arrange(RunPlan& plan) const {
  if (settings_.only_failed) {
    // Both lists are filtered and the counts added: 3 plain tests and 2 benchmarks dropped raise
    // filtered_out by 5.
    const std::size_t dropped = history::keep_only_failed(plan.plain_tests, latest_) +
                                history::keep_only_failed(plan.benchmarks, latest_);
    plan.filtered_out += dropped;
    if (plan.plain_tests.empty() && plan.benchmarks.empty()) {
      (void)platform::standard_error().write("note: " + std::string(setting::kOnly) +
                                             "=failed: no selected test failed in its latest recorded run\n");
    }
  }
  // Only the plain tests are reordered; benchmarks keep their planned order.
  switch (settings_.order) {
    case history::TestOrder::AsPlanned: break;
    case history::TestOrder::FailedFirst: history::order_failed_first(plan.plain_tests, latest_); break;
    case history::TestOrder::SlowFirst:
      history::order_slow_first(plan.plain_tests, history::recorded_durations(latest_));
      break;
  }
}

// Call it once, after the observers have seen the whole run, because the recorder's attempts are
// moved from.
std::string HistoryRound::write(std::string started_utc, const Environment& env) {
  // Braced initializers are evaluated left to right, so run_time() is read before the attempts are
  // moved out.
  history::RunRecord run{std::move(started_utc), recorder_.run_time(), joined_command_line(),
                         settings_in_force(env), settings_.label,      std::move(recorder_.attempts())};
  const std::string error = store_.record(run, settings_.keep);
  return error.empty() ? std::string()
                       : history_error(*settings_.path, "the run could not be recorded: " + error);
}

}  // namespace runner
