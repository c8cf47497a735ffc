#include "runner/reports/formatters/factory.h"

#include "runner/reports/formatters/json.h"
#include "runner/reports/formatters/junit.h"
#include "runner/reports/formatters/pretty.h"
#include "runner/reports/formatters/terse.h"

namespace runner {

std::unique_ptr<ReportFormatter> make_run_formatter(const RunOptions& options, platform::Terminal& out,
                                                    bool use_color, bool multithreaded,
                                                    std::size_t name_width) {
  switch (options.format) {
    case OutputFormat::Pretty:
      return std::make_unique<PrettyFormatter>(out, use_color, multithreaded, name_width,
                                               options.benchmark_mode, options.time_limits,
                                               options.show_output);
    case OutputFormat::Terse:
      return std::make_unique<TerseFormatter>(out, use_color, multithreaded, name_width,
                                              options.benchmark_mode, options.show_output);
    case OutputFormat::Json: return std::make_unique<JsonFormatter>(out, options.show_output);
    case OutputFormat::Junit: return std::make_unique<JunitFormatter>(out, options.show_output);
  }
  return nullptr;
}

std::unique_ptr<ReportFormatter> make_listing_formatter(const RunOptions& options, platform::Terminal& out) {
  switch (options.format) {
    case OutputFormat::Terse: return std::make_unique<TerseFormatter>(out, false, false, 0, false, false);
    case OutputFormat::Json: return std::make_unique<JsonFormatter>(out, false);
    case OutputFormat::Pretty:
    case OutputFormat::Junit: break;
  }
  return std::make_unique<PrettyFormatter>(out, false, false, 0, false, std::nullopt, false);
}

}  // namespace runner
