// Chooses the report object for the output format.
#pragma once

#include <memory>

#include "platform/output_stream.h"
#include "runner/core/events.h"
#include "runner/core/run_options.h"

namespace runner {

// How the console report is laid out, besides what the options say.
struct ConsoleLayout {
  bool use_color = false;
  bool multithreaded = false;  // results arrive in completion order
  std::size_t name_width = 0;  // the widest benchmark name
};

std::unique_ptr<ReportFormatter> make_run_formatter(const RunOptions& options, platform::Terminal& out,
                                                    const ConsoleLayout& layout);

// The JSON or JUnit report (any other format gives JUnit), for standard output or a file.
std::unique_ptr<ReportFormatter> make_machine_formatter(OutputFormat format, platform::OutputStream& out,
                                                        bool show_output);

// Listings are never coloured; junit lists in the pretty form.
std::unique_ptr<ReportFormatter> make_listing_formatter(const RunOptions& options, platform::Terminal& out);

}  // namespace runner
