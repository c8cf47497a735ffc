/*
 * Builds the run header, the slow-test notice and the listing line as strings that end in a
 * newline, leaving the writing to the caller.
 */
#include "runner/reports/formatters/console_notices.h"

namespace runner {

std::string run_header(std::uint64_t test_count, std::optional<std::uint64_t> shuffle_seed) {
  // Only 1 takes the singular, so an empty run reads "running 0 tests".
  std::string header = "\nrunning " + std::to_string(test_count) + (test_count == 1 ? " test" : " tests");
  // Tests for presence, not value: a seed of 0 is shown.
  if (shuffle_seed) header += " (shuffle seed: " + std::to_string(*shuffle_seed) + ")";
  header += "\n";
  return header;
}

std::string still_running_notice(const TestDescriptor& test) {
  return "test " + std::string(test.name) + " has been running for over 60 seconds\n";
}

std::string listed_line(const TestDescriptor& test, std::string_view kind) {
  return std::string(test.name) + ": " + std::string(kind) + "\n";
}

}  // namespace runner
