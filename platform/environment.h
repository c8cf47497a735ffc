// The process environment, the command line and the running program.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os_error.h"

namespace platform {

// The variable's value; nothing when unset or not valid text (UTF-8 / UTF-16).
std::optional<std::string> get_env(std::string_view name);
// Sets a variable of this process, which the programs it starts inherit. Not safe while other
// threads read the environment: call it before they start.
void set_env(std::string_view name, const std::string& value);
// Names of all variables that start with `prefix`, in environment order.
std::vector<std::string> env_names_with_prefix(std::string_view prefix);

// The process's command line as UTF-8 arguments, program path first.
// Fails with InvalidInput when an argument is not valid text.
Result<std::vector<std::string>> command_line_arguments();

// Absolute path of the running executable.
Result<std::string> current_executable_path();

// Logical processors available to the process; 0 when unknown.
unsigned logical_processor_count();

}  // namespace platform
