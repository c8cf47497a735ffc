// The run's settings as the HTML report shows them, read where the report
// files are opened.
#pragma once

#include "runner/core/run_options.h"
#include "runner/core/settings.h"
#include "runner/reports/formatters/html_data.h"

namespace runner {

// The program and its arguments, the start time now, the thread count, shard,
// isolation, time limit and retries in force, and the worker pool, stop after
// failures, history, order, selection and repeat when they are. A malformed
// setting leaves its default here: the run rejects it with its own error line.
HtmlRunFacts gather_html_run_facts(const RunOptions& options, const Environment& env);

}  // namespace runner
