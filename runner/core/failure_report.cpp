#include "runner/core/failure_report.h"

#include <algorithm>
#include <regex>

namespace runner {
namespace {

// The message of a panic, from its first line on. Several failed expectations panic with
// "{n} checks failed:" and then each failure as "{file}:{line}:{column}: {message}": the
// first failure's message is what went wrong first, and what a dashboard should show.
std::string_view panic_message(std::string_view text) {
  static const std::regex several("[0-9]+ checks failed:");
  static const std::regex position_then_message("^.*?:[0-9]+:[0-9]+: ");
  const std::string_view heading = first_line(text);
  if (heading.size() == text.size() || !std::regex_match(heading.begin(), heading.end(), several)) {
    return heading;
  }
  const std::string_view first = first_line(text.substr(heading.size() + 1));
  std::match_results<std::string_view::const_iterator> position;
  if (!std::regex_search(first.begin(), first.end(), position, position_then_message)) return heading;
  return first.substr(static_cast<std::size_t>(position.length(0)));
}

}  // namespace

std::string_view first_line(std::string_view text) {
  return text.substr(0, text.find('\n'));
}

FailureReport last_failure_report(std::string_view captured) {
  constexpr std::string_view kReturned = "Error: ";
  for (std::size_t end = captured.size(); end > 0;) {
    const std::size_t newline = captured.rfind('\n', end - 1);
    const std::size_t start = newline == std::string_view::npos ? 0 : newline + 1;
    const std::string_view line = captured.substr(start, end - start);
    const std::string_view rest = captured.substr(start);
    if (line.starts_with("thread '") && line.find(") panicked") != std::string_view::npos) {
      return {rest, panic_message(rest.substr(std::min(rest.size(), line.size() + 1)))};
    }
    if (line.starts_with(kReturned)) return {rest, first_line(rest.substr(kReturned.size()))};
    if (start == 0) break;
    end = start - 1;
  }
  return {};
}

}  // namespace runner
