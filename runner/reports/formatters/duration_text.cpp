#include "runner/reports/formatters/duration_text.h"

#include <charconv>

namespace runner {
namespace {

double seconds_of(Duration duration) {
  // Splitting first keeps whole seconds exact however long the run was.
  const auto whole = std::chrono::duration_cast<std::chrono::seconds>(duration);
  const auto nanos = (duration - whole).count();
  return static_cast<double>(whole.count()) + static_cast<double>(nanos) / 1e9;
}

}  // namespace

std::string fixed_decimals(double value, int decimals) {
  // to_chars rounds the exact binary value, ties to even, the same on every
  // platform (the C library's printf does not on all of them).
  char buffer[400];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  // Every finite double fits; anything else gets the shortest form, which always does.
  if (result.ec != std::errc()) result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

std::string exec_time_text(Duration duration) {
  return fixed_decimals(seconds_of(duration), 3) + "s";
}

std::string suite_time_text(Duration duration) {
  return fixed_decimals(seconds_of(duration), 2) + "s";
}

}  // namespace runner
