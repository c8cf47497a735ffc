/*
 * Narrows the latest results to their durations; a test without one gets no entry, rather than a
 * zero.
 */
#include "runner/history/history_store.h"

namespace runner::history {

std::map<std::string, Duration> recorded_durations(const std::map<std::string, LatestResult>& latest) {
  std::map<std::string, Duration> durations;
  for (const auto& [name, result] : latest) {
    if (result.duration) durations.emplace(name, *result.duration);
  }
  return durations;
}

}  // namespace runner::history
