/*
 * Writes the compact console report: a coloured mark for each passing or ignored test, and a named
 * line for each failure or measured benchmark. run_started must come first, as it stores the total
 * that the progress marks show. Two counters steer the layout: the marks on the open line, and the
 * results reported so far by marks and failures. A line of marks is closed with its progress when
 * it is full or when a failure needs a line of its own.
 */
#include "runner/reports/formatters/terse.h"

#include <string>

#include "runner/reports/formatters/bench_text.h"
#include "runner/reports/formatters/console_notices.h"
#include "runner/reports/formatters/console_sections.h"

namespace runner {

IoError TerseFormatter::test_listed(const TestDescriptor& test, std::string_view kind) {
  return out_.plain(listed_line(test, kind));
}

IoError TerseFormatter::run_started(std::uint64_t test_count, std::optional<std::uint64_t> shuffle_seed) {
  announced_ = test_count;
  return out_.plain(run_header(test_count, shuffle_seed));
}

IoError TerseFormatter::test_started(const TestDescriptor& test) {
  // Only a benchmark that will be measured gets a heading; other tests show up first by their
  // result. With several threads the heading waits for test_finished, so that it stays next to its
  // figures.
  if (multithreaded_ || !padding_.pads(test)) return {};
  return out_.plain(test_heading(test, padding_));
}

IoError TerseFormatter::test_still_running(const TestDescriptor& test) {
  return out_.plain(still_running_notice(test));
}

IoError TerseFormatter::test_finished(const TestDescriptor& test, const TestOutcome& outcome,
                                      std::optional<Duration> /*exec_time*/, std::string_view /*captured*/,
                                      const RunSummary& /*before*/) {
  using Kind = TestOutcome::Kind;
  switch (outcome.kind) {
    case Kind::Ok:
    case Kind::Flaky: return write_short_result(".", Color::Green);
    case Kind::Ignored: return write_short_result("i", Color::Yellow);
    case Kind::Failed:
    case Kind::FailedWithMessage:
    case Kind::Crashed:
    case Kind::TimedOut:
    case Kind::OverCriticalTime: return write_failed_line(test);
    case Kind::Measured:
      if (multithreaded_) {
        if (auto error = out_.plain(test_heading(test, padding_))) return error;
      }
      if (auto error = out_.colored("bench", Color::Cyan)) return error;
      return out_.plain(": " + benchmark_text(outcome.measurement) + "\n");
  }
  return {};
}

IoError TerseFormatter::write_short_result(std::string_view mark, Color color) {
  if (auto error = out_.colored(mark, color)) return error;
  ++reported_;
  ++column_;
  // The 87th mark brings column_ to 87, and 87 % 88 is 87, so the line ends there, for example
  // with " 87/200". The count already includes the mark just written.
  if (column_ % (kResultsPerLine + 1) == kResultsPerLine) return write_progress_mark();
  return {};
}

IoError TerseFormatter::write_progress_mark() {
  // The next mark starts a new line, whether this one was full or cut short by a failure.
  column_ = 0;
  // Appended, not " " + std::string: GCC 12 raises a false -Wrestrict on that at -O3.
  std::string mark = " ";
  mark += std::to_string(reported_) + "/" + std::to_string(announced_) + "\n";
  return out_.plain(mark);
}

IoError TerseFormatter::write_failed_line(const TestDescriptor& test) {
  // With five marks on the open line of a 20-test run, " 5/20" closes it before the failure is
  // named. At the start of a line there is nothing to close.
  if (column_ != 0) {
    if (auto error = write_progress_mark()) return error;
  }
  // Counted after the progress mark, which therefore covers only the results before this failure.
  ++reported_;
  if (auto error = out_.plain(std::string(test.name) + " --- ")) return error;
  if (auto error = out_.colored("FAILED", Color::Red)) return error;
  return out_.plain("\n");
}

IoError TerseFormatter::run_finished(const RunSummary& summary) {
  if (show_output_) {
    if (auto error = write_section(out_, "successes", summary.successes)) return error;
  }
  if (summary.failed != 0) {
    if (auto error = write_section(out_, "failures", summary.failures)) return error;
  }
  if (auto error = write_summary_line(out_, summary)) return error;
  // The mark "i" cannot say why a test was ignored, so a run of just one ignored test adds its
  // reason, if it has one.
  if (announced_ == 1 && summary.ignores.size() == 1) {
    const IgnoredTest& ignored = summary.ignores.front();
    if (!ignored.reason.empty()) {
      const std::string note =
          "test: " + std::string(ignored.descriptor.name) + ", ignore_message: " + ignored.reason + "\n\n";
      if (auto error = out_.plain(note)) return error;
    }
  }
  return {};
}

}  // namespace runner
