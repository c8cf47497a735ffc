#include "runner/reports/formatters/seconds_text.h"

#include "runner/core/text.h"

namespace runner {

std::string seconds_text(Duration duration) {
  // Splitting first keeps whole seconds exact however long the run was.
  const auto whole = std::chrono::duration_cast<std::chrono::seconds>(duration);
  const auto nanos = (duration - whole).count();
  return shortest_decimal(static_cast<double>(whole.count()) + static_cast<double>(nanos) / 1e9);
}

}  // namespace runner
