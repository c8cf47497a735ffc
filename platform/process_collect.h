// The part of run-and-collect that is the same on every system: checking the
// command, and the order in which the child's pipes are fed, drained and
// closed around the wait.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

#include "platform/process.h"

namespace platform::detail {

// Text that cannot reach a child whole is refused before anything starts: a
// NUL ends an argument early, and a '=' in a name would shift the value.
inline std::optional<OsError> invalid_command(const Command& command) {
  const auto refuse = [](const std::string& what) { return OsError{0, ErrorKind::InvalidInput, what, {}}; };
  const auto has_nul = [](std::string_view text) { return text.find('\0') != std::string_view::npos; };
  if (has_nul(command.program)) return refuse("program name contains a NUL byte");
  for (const std::string& arg : command.args) {
    if (has_nul(arg)) return refuse("argument contains a NUL byte");
  }
  for (const auto& [name, value] : command.env_overrides) {
    if (name.empty() || name.find('=') != std::string::npos || has_nul(name) || has_nul(value)) {
      return refuse("invalid environment variable name or value: " + name);
    }
  }
  return std::nullopt;
}

// `Child` is a started child process with three pipes:
//   void write_input(std::string_view)  writes, ignoring errors, then closes the input
//   void close_input()                  closes the input if still open
//   std::string read_output(int stream) reads stream 1 or 2 to its end; empty on failure
//   void close_output(int stream)       closes an output that nobody will read
//   Result<std::uint32_t> wait()        waits for the exit code
// Feeds and drains it on helper threads and waits for it, in this order:
// writer and both readers start before any waiting; the writer is joined,
// the input closed, the child waited for, and then the readers are joined.
template <class Child>
Result<RunResult> collect(Child& child, const std::optional<std::string>& input) {
  RunResult result;
  std::thread writer, out_reader, err_reader;
  std::optional<std::system_error> refused;
  try {
    if (input) writer = std::thread([&] { child.write_input(*input); });
    out_reader = std::thread([&] { result.stdout_bytes = child.read_output(1); });
    err_reader = std::thread([&] { result.stderr_bytes = child.read_output(2); });
  } catch (const std::system_error& error) {
    // Without its threads the child must not block on a pipe nobody serves:
    // unread outputs are closed, so it sees a broken pipe and ends.
    refused = error;
    if (!out_reader.joinable()) child.close_output(1);
    if (!err_reader.joinable()) child.close_output(2);
  }
  if (writer.joinable()) writer.join();
  child.close_input();
  Result<std::uint32_t> status = child.wait();
  if (out_reader.joinable()) out_reader.join();
  if (err_reader.joinable()) err_reader.join();
  if (refused) {
    return OsError{
        0, ErrorKind::WouldBlock, std::string("cannot start a pipe thread: ") + refused->what(), {}};
  }
  if (!status.ok()) return status.error();
  result.exit_code = status.value();
  return result;
}

}  // namespace platform::detail
