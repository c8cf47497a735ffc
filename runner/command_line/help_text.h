// The usage text that --help prints.
#pragma once

#include <string>
#include <string_view>

#include "runner/command_line/option_table.h"

namespace runner {

// The whole help text: the usage line, one row per visible option and the
// closing explanation.
std::string help_text(std::string_view program);

// One option's row: its names and hint, then its description, wrapped.
std::string option_row(const OptionSpec& option);

}  // namespace runner
