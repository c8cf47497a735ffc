/*
 * Builds the closing texts as strings and sends them through ConsoleWriter. The first write that
 * fails ends the function and its error goes to the caller, with the earlier pieces already
 * written. write_section gathers names and decoded output in one pass over the entries before it
 * writes the blocks and the list. write_summary_line writes piece by piece because its verdict
 * alone is coloured.
 */
#include "runner/reports/formatters/console_sections.h"

#include <algorithm>
#include <string>

#include "runner/core/text.h"
#include "runner/reports/formatters/duration_text.h"

namespace runner {

IoError write_section(ConsoleWriter& out, std::string_view title, const std::vector<CapturedTest>& entries) {
  // Appended, not "\n" + std::string: GCC 12 raises a false -Wrestrict on that at -O3.
  std::string header = "\n";
  header += title;
  header += ":\n";
  if (auto error = out.plain(header)) return error;

  std::vector<std::string_view> names;
  std::string block;
  for (const auto& entry : entries) {
    // Each name is listed, even for a test that printed nothing; the views rely on entries staying
    // unchanged during the call.
    names.push_back(entry.descriptor.name);
    if (entry.output.empty()) continue;
    block += "---- ";
    block += entry.descriptor.name;
    block += " stdout ----\n";
    block += decode_utf8_lossy(entry.output);
    block += "\n";
  }
  // With no captured output the extra blank line is left out too, so the two headers follow each
  // other directly.
  if (!block.empty()) {
    if (auto error = out.plain("\n")) return error;
    if (auto error = out.plain(block)) return error;
  }

  if (auto error = out.plain(header)) return error;
  // The blocks are already built, so sorting here does not disturb their arrival order.
  std::stable_sort(names.begin(), names.end());
  for (const auto name : names) {
    if (auto error = out.plain("    " + std::string(name) + "\n")) return error;
  }
  return {};
}

namespace {

std::string count_with_noun(std::uint64_t count, std::string_view noun) {
  // Zero takes the plural: 0 gives "0 failures", 1 gives "1 failure".
  return std::to_string(count) + " " + std::string(noun) + (count == 1 ? "" : "s");
}

// "note: stopped after 3 failures; 7 tests not run"
std::string stopped_early_note(std::uint64_t failures, std::uint64_t not_run) {
  return "note: stopped after " + count_with_noun(failures, "failure") + "; " +
         count_with_noun(not_run, "test") + " not run";
}

}  // namespace

IoError write_summary_line(ConsoleWriter& out, const RunSummary& summary) {
  if (auto error = out.plain("\ntest result: ")) return error;
  // Holds the error of writing the word, not the outcome; the conditional writes just one of the
  // two words.
  const auto verdict =
      summary.succeeded() ? out.colored("ok", Color::Green) : out.colored("FAILED", Color::Red);
  if (verdict) return verdict;
  const std::string counts = ". " + std::to_string(summary.passed) + " passed; " +
                             std::to_string(summary.failed) + " failed; " + std::to_string(summary.ignored) +
                             " ignored; " + std::to_string(summary.measured) + " measured; " +
                             std::to_string(summary.filtered_out) + " filtered out";
  if (auto error = out.plain(counts)) return error;
  // Without a measured time the "finished in" part is dropped.
  if (summary.suite_time) {
    if (auto error = out.plain("; finished in " + suite_time_text(*summary.suite_time))) return error;
  }
  // A cap reached by the last tests stopped nothing: nothing to say.
  if (summary.stopped_after_failures && summary.not_run() > 0) {
    if (auto error = out.plain("\n" + stopped_early_note(*summary.stopped_after_failures, summary.not_run())))
      return error;
  }
  return out.plain("\n\n");
}

}  // namespace runner
