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

// One variable of the environment; its value is nothing when it is not valid text.
struct EnvVariable {
  std::string name;
  std::optional<std::string> value;
};
// Every variable whose name is valid text, in environment order.
std::vector<EnvVariable> env_variables();
// Whether two names name the same variable, as get_env compares them: byte for byte on POSIX,
// ignoring case on Windows.
bool same_env_name(std::string_view a, std::string_view b);

// The process's command line as UTF-8 arguments, program path first.
// Fails with InvalidInput when an argument is not valid text.
Result<std::vector<std::string>> command_line_arguments();

// Absolute path of the running executable.
Result<std::string> current_executable_path();

// Logical processors available to the process; 0 when unknown.
unsigned logical_processor_count();

}  // namespace platform
