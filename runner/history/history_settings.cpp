/*
 * Reads the history settings from the environment into one HistorySettings and refuses values it
 * cannot use. Single values are checked as they are read; the checks that need a history path come
 * last, since they depend on the order and the filter already read. The code after a refusal
 * relies on refuse_setting not returning, because it goes on to use the value just rejected. One
 * table of words serves both parsing and order_word.
 */
#include "runner/history/history_settings.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>

#include "runner/core/number_reading.h"
#include "runner/core/setting_message.h"

namespace runner::history {

namespace {

struct OrderWord {
  TestOrder order;
  std::string_view word;
};

// The words of the order setting; the run's page shows the order in the same words.
constexpr OrderWord kOrderWords[] = {{TestOrder::FailedFirst, "failed-first"},
                                     {TestOrder::SlowFirst, "slow-first"}};

}  // namespace

std::string_view order_word(TestOrder order) {
  for (const OrderWord& each : kOrderWords) {
    if (each.order == order) return each.word;
  }
  return {};
}

HistorySettings read_history_settings(const Environment& env) {
  HistorySettings settings;
  settings.path = env(setting::kHistory);
  // Set but empty is not the same as unset: SQLite would take an empty path as a temporary
  // database that is gone once closed.
  if (settings.path && settings.path->empty()) {
    refuse_setting(bad_setting_message(setting::kHistory, "", "the path of the history database"));
  }
  if (auto keep = env(setting::kHistoryKeep)) {
    const NumberReading reading = read_unsigned(*keep, kMaxKeptRuns);
    // Zero parses but is refused: the store finds its cutoff at offset keep - 1, so 1 gives offset
    // 0 and keeps just the newest run.
    if (!reading.value || *reading.value == 0) {
      refuse_setting(bad_setting_message(setting::kHistoryKeep, *keep, "a number of runs from 1 to 1000000"));
    }
    settings.keep = *reading.value;
  }
  settings.label = env(setting::kRunLabel);
  if (auto order = env(setting::kOrder)) {
    const auto named = std::find_if(std::begin(kOrderWords), std::end(kOrderWords),
                                    [&](const OrderWord& each) { return each.word == *order; });
    if (named == std::end(kOrderWords)) {
      refuse_setting(bad_setting_message(setting::kOrder, *order, "`failed-first` or `slow-first`"));
    }
    settings.order = named->order;
  }
  if (auto only = env(setting::kOnly)) {
    if (*only != "failed") refuse_setting(bad_setting_message(setting::kOnly, *only, "`failed`"));
    settings.only_failed = true;
  }
  settings.bench_baseline = env(setting::kBenchBaseline);
  if (settings.bench_baseline && !settings.path) {
    refuse_setting("the setting " + std::string(setting::kBenchBaseline) +
                   " compares benchmarks with a run in the run history: set " +
                   std::string(setting::kHistory) + " to its path");
  }
  if (settings.reads_history() && !settings.path) {
    // With both settings in force the message names the filter, not the order.
    const std::string_view name = settings.only_failed ? setting::kOnly : setting::kOrder;
    refuse_setting("the setting " + std::string(name) +
                   " takes the tests' results from the run history: set " + std::string(setting::kHistory) +
                   " to its path");
  }
  return settings;
}

}  // namespace runner::history
