// The report writers' own work for a run of 10,000 passing tests, without the
// run around them: every test started and finished, then the end of the run,
// into a stream that drops the bytes. The HTML page against the JSON stream.
#include <benchmark/benchmark.h>

#include "bench/throughput_names.h"
#include "runner/reports/formatters/html.h"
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

void report_run(runner::ReportFormatter& report) {
  runner::RunSummary summary;
  (void)report.run_started(tests().size(), std::nullopt);
  for (const runner::TestDescriptor& test : tests()) {
    (void)report.test_started(test);
    (void)report.test_finished(test, runner::TestOutcome::ok(), std::nullopt, "", summary);
    ++summary.passed;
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

}  // namespace

BENCHMARK_MAIN();
