// The `new-alarm` subcommand of the stand-in tool: reads the alarm's body
// from a file, the positional argument or standard input, and refuses bodies
// that cannot be meant as reminder text.
#pragma once

#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace pellix {

// `new-alarm ID WHEN [--message-file PATH] [--] [BODY]`, options before `--`.
struct NewAlarmArgs {
  std::string id;
  std::string when;
  std::optional<std::string> message_file;
  std::optional<std::string> body;  // the positional body
};

// The parsed arguments, or a usage error message.
std::variant<NewAlarmArgs, std::string> parse_new_alarm_args(const std::vector<std::string>& args);

// True for a drive path written with forward slashes ("C:/..."): what an
// MSYS-based shell makes of an argument that starts with '/'.
bool looks_msys_mangled(std::string_view body);

// Runs the subcommand on the arguments after `new-alarm`; diagnostics go to
// `err`. Standard input is read only when neither a file nor a positional
// body is given. Returns the exit code.
int run_new_alarm(const std::vector<std::string>& args, std::istream& in, std::ostream& err);

}  // namespace pellix
