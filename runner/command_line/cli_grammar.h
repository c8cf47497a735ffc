// Splits the command line into options with their values and free arguments
// (filters), and checks that no option is given more often than allowed.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "runner/command_line/option_table.h"

namespace runner {

struct MatchedArguments {
  // One entry per occurrence of each option, in command-line order; a flag's
  // entries are empty texts.
  std::array<std::vector<std::string>, kOptionCount> occurrences;
  std::vector<std::string> filters;

  bool present(OptionId id) const { return !occurrences[static_cast<std::size_t>(id)].empty(); }
  // The value of an option that occurs at most once; nothing when absent.
  std::optional<std::string> value(OptionId id) const {
    const auto& found = occurrences[static_cast<std::size_t>(id)];
    if (found.empty()) return std::nullopt;
    return found.front();
  }
  const std::vector<std::string>& values(OptionId id) const {
    return occurrences[static_cast<std::size_t>(id)];
  }
};

struct GrammarResult {
  MatchedArguments matches;
  std::optional<std::string> error;  // the first failure; `matches` is then incomplete
};

// Reads the arguments that follow the program name, left to right.
GrammarResult match_arguments(std::span<const std::string> arguments);

}  // namespace runner
