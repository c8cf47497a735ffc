/*
 * Turns the output format into one concrete formatter that the caller owns. For a run, the console
 * formats get options merged from the layout and the run options, while the machine formats go
 * through make_machine_formatter, which accepts a plain OutputStream. Listings have their own
 * mapping because the formats pair up differently there.
 */
#include "runner/reports/formatters/factory.h"

#include "runner/reports/formatters/json.h"
#include "runner/reports/formatters/junit.h"
#include "runner/reports/formatters/pretty.h"
#include "runner/reports/formatters/terse.h"

namespace runner {

std::unique_ptr<ReportFormatter> make_run_formatter(const RunOptions& options, platform::Terminal& out,
                                                    const ConsoleLayout& layout) {
  const ConsoleOptions console{.use_color = layout.use_color,
                               .multithreaded = layout.multithreaded,
                               .name_width = layout.name_width,
                               .benchmark_mode = options.benchmark_mode,
                               .report_thresholds = options.report_thresholds,
                               .show_output = options.show_output};
  switch (options.format) {
    case OutputFormat::Pretty: return std::make_unique<PrettyFormatter>(out, console);
    case OutputFormat::Terse: return std::make_unique<TerseFormatter>(out, console);
    case OutputFormat::Json:
    // Naming the machine formats instead of using a default lets the compiler warn when a new
    // format is not handled here.
    case OutputFormat::Junit: break;
  }
  // The layout does not reach these formats; of the console settings just show_output is passed
  // on.
  return make_machine_formatter(options.format, out, options.show_output);
}

std::unique_ptr<ReportFormatter> make_machine_formatter(OutputFormat format, platform::OutputStream& out,
                                                        bool show_output) {
  if (format == OutputFormat::Json) return std::make_unique<JsonFormatter>(out, show_output);
  return std::make_unique<JunitFormatter>(out, show_output);
}

std::unique_ptr<ReportFormatter> make_listing_formatter(const RunOptions& options, platform::Terminal& out) {
  switch (options.format) {
    case OutputFormat::Terse: return std::make_unique<TerseFormatter>(out, ConsoleOptions{});
    case OutputFormat::Json: return make_machine_formatter(OutputFormat::Json, out, false);
    case OutputFormat::Pretty:
    case OutputFormat::Junit: break;
  }
  // Also catches a value outside the enumerators, so a formatter is returned in every case.
  return std::make_unique<PrettyFormatter>(out, ConsoleOptions{});
}

}  // namespace runner
