// The report writers' own work for a run of 10,000 passing tests, without the
// run around them: every test started and finished, then the end of the run,
// into a stream that drops the bytes. The HTML page against the JSON stream.
// Also the page's writer with one test that printed 100 MB of `<` (the worst
// case for escaping), against the same run whose output is held but not
// handed over: bench/run-html-report runs each alone under GNU time for its
// peak memory. And the page with the run history, each test with 19 earlier
// results under two labels, a tenth of them flaky (bench/run-html-history).
#include <benchmark/benchmark.h>

#include "bench/throughput_names.h"
#include "runner/reports/formatters/html.h"
#include "runner/reports/formatters/html_history.h"
#include "runner/reports/formatters/json.h"

namespace {

class DroppingStream final : public platform::OutputStream {
 public:
  std::error_code write(std::string_view bytes) override {
    benchmark::DoNotOptimize(bytes.data());
    written += bytes.size();
    return {};
  }
  std::size_t written = 0;
};

const std::vector<runner::TestDescriptor>& tests() {
  static const std::vector<std::string> names = throughput::test_names();
  static const std::vector<runner::TestDescriptor> descriptors = [] {
    std::vector<runner::TestDescriptor> all(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
      all[i].name = names[i];
      all[i].source_path = "bench/throughput_runner_10k.cpp";
      all[i].kind = runner::TestKind::Unit;
    }
    return all;
  }();
  return descriptors;
}

// The first test prints `first_output` and fails when it printed anything.
void report_run(runner::ReportFormatter& report, std::string_view first_output = {}) {
  runner::RunSummary summary;
  (void)report.run_started(tests().size(), std::nullopt);
  for (const runner::TestDescriptor& test : tests()) {
    const bool printed = &test == &tests().front() && !first_output.empty();
    (void)report.test_started(test);
    (void)report.test_finished(test, printed ? runner::TestOutcome::failed() : runner::TestOutcome::ok(),
                               std::nullopt, printed ? first_output : std::string_view{}, summary);
    ++(printed ? summary.failed : summary.passed);
  }
  (void)report.run_finished(summary);
}

void html_page(benchmark::State& state) {
  DroppingStream out;
  for (auto _ : state) {
    runner::HtmlFormatter report(out, false, runner::HtmlRunFacts{});
    report_run(report);
  }
  state.counters["bytes_per_run"] =
      static_cast<double>(out.written) / static_cast<double>(state.iterations());
}
BENCHMARK(html_page)->Unit(benchmark::kMillisecond);

std::shared_ptr<const runner::HtmlHistory> nineteen_earlier_runs() {
  auto history = std::make_shared<runner::HtmlHistory>();
  history->label = "a";
  for (std::size_t run = 0; run + 1 < runner::kHtmlHistoryRuns; ++run)
    history->run_labels.push_back(run % 2 == 0 ? "a" : "b");
  for (std::size_t i = 0; i < tests().size(); ++i) {
    auto& results = history->earlier[std::string(tests()[i].name)];
    for (std::size_t run = 0; run + 1 < runner::kHtmlHistoryRuns; ++run) {
      const bool failed = i % 10 == 0 && run % 4 == 0;
      results.push_back({run, failed ? runner::TestOutcome::Kind::Failed : runner::TestOutcome::Kind::Ok,
                         runner::Duration(1'000 + 37 * run * (i % 97))});
    }
  }
  return history;
}

void html_page_with_history(benchmark::State& state) {
  runner::HtmlRunFacts facts;
  facts.history = nineteen_earlier_runs();
  DroppingStream out;
  for (auto _ : state) {
    runner::HtmlFormatter report(out, false, facts);
    report_run(report);
  }
  state.counters["bytes_per_run"] =
      static_cast<double>(out.written) / static_cast<double>(state.iterations());
}
BENCHMARK(html_page_with_history)->Unit(benchmark::kMillisecond);

void json_stream(benchmark::State& state) {
  DroppingStream out;
  for (auto _ : state) {
    runner::JsonFormatter report(out, false);
    report_run(report);
  }
  state.counters["bytes_per_run"] =
      static_cast<double>(out.written) / static_cast<double>(state.iterations());
}
BENCHMARK(json_stream)->Unit(benchmark::kMillisecond);

const std::string& hundred_megabytes_of_markup() {
  static const std::string output(100'000'000, '<');
  return output;
}

void html_page_beside_big_output(benchmark::State& state) {
  const std::string& held = hundred_megabytes_of_markup();
  benchmark::DoNotOptimize(held.data());
  DroppingStream out;
  for (auto _ : state) {
    runner::HtmlFormatter report(out, false, runner::HtmlRunFacts{});
    report_run(report);
  }
}
BENCHMARK(html_page_beside_big_output)->Unit(benchmark::kMillisecond)->Iterations(1);

void html_page_with_big_output(benchmark::State& state) {
  DroppingStream out;
  for (auto _ : state) {
    runner::HtmlFormatter report(out, false, runner::HtmlRunFacts{});
    report_run(report, hundred_megabytes_of_markup());
  }
  state.counters["bytes_per_run"] =
      static_cast<double>(out.written) / static_cast<double>(state.iterations());
}
BENCHMARK(html_page_with_big_output)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
