/*
 * Selects tests as a run would and sends them one by one to the writer, then to the optional
 * second receiver, counting as it goes. The totals reach the writer only when no call before has
 * failed.
 */
#include "runner/selection/listing.h"

#include "runner/selection/selection.h"

namespace runner {

IoError list_selected_tests(const RunOptions& options, std::span<const TestDescriptor> tests,
                            ReportFormatter& writer, const ListedEntry& also_listed) {
  ListingSummary summary;
  if (IoError error = writer.listing_started()) return error;

  // Listing ignores benchmark mode and shuffling: entries keep registration order.
  const Selection selected = select_tests(options, tests);
  for (const TestDescriptor* listed : selected.tests) {
    const TestDescriptor& entry = *listed;
    const bool is_benchmark = entry.run.kind == RunFunction::Kind::Benchmark;
    const std::string_view kind = is_benchmark ? "benchmark" : "test";
    // An ignored benchmark counts here and again under `ignored`. Where the mode cleared the flag,
    // the entry is a copy with `ignore` false and adds nothing there.
    ++(is_benchmark ? summary.benchmarks : summary.tests);
    if (entry.ignore) ++summary.ignored;
    if (IoError error = writer.test_listed(entry, kind)) return error;
    if (also_listed) {
      if (IoError error = also_listed(entry, kind)) return error;
    }
  }
  return writer.listing_finished(summary);
}

}  // namespace runner
