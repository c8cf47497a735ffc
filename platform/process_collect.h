// The part of run-and-collect that is the same on every system: checking the
// command, and the order in which the child's pipes are fed, drained and
// closed around the wait.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

#include "platform/cleanup_detail.h"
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

// How the child ended, as the system reports it.
struct Ending {
  std::uint32_t exit_code = 0;
  std::optional<int> signal;
};

// How long the pipes may stay open once the child itself has ended: a grandchild
// that holds them must not hold the caller much longer.
inline constexpr std::chrono::milliseconds kPipeGrace{1000};

// Counts the helper threads that still serve the pipes, so that the wait for
// them can have a deadline.
class PipeWork {
 public:
  // Starts `body` on a thread counted until it returns.
  template <class F>
  std::thread serve(F body) {
    add(1);
    try {
      return std::thread([this, body = std::move(body)]() mutable {
        body();
        add(-1);
      });
    } catch (...) {
      add(-1);
      throw;
    }
  }
  bool wait_until(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(mutex_);
    return done_.wait_until(lock, deadline, [&] { return busy_ == 0; });
  }

 private:
  void add(int change) {
    std::lock_guard lock(mutex_);
    busy_ += change;
    if (busy_ == 0) done_.notify_all();
  }
  std::mutex mutex_;
  std::condition_variable done_;
  int busy_ = 0;
};

// `Child` is a started child process with its pipes (one output pipe when
// the outputs are merged):
//   void write_input(std::string_view)  writes, ignoring errors, then closes the input
//   void close_input()                  closes the input if still open
//   std::string read_output(int stream) reads stream 1 or 2 to its end; empty on failure
//   void close_output(int stream)       closes an output that nobody will read
//   bool wait_for_exit(deadline)        waits until the child has ended (true) or the
//                                       deadline passed (false), keeping its id reserved
//   void ask_to_end()                   asks the child alone to end (may do nothing)
//   void end_tree()                     ends the child and every process it started
//   void stop_io()                      makes the pipe threads return soon, with what they have
//   Result<Ending> reap()               collects how the child ended and releases its id
// Feeds and drains it on helper threads and waits for it, in this order:
// writer and readers start before any waiting (an input that is not fed is
// closed at once); the child is waited for, up to its time limit; the pipes
// are served until they end, at most kPipeGrace more; what is left of the
// tree is ended; the helper threads are joined and the child is reaped.
template <class Child>
Result<RunResult> collect(Child& child, const Command& command) {
  RunResult result;
  const auto started = std::chrono::steady_clock::now();
  std::optional<OsError> refused;
  {
    ChildRegistration registration([&child] { child.end_tree(); });
    PipeWork work;
    std::thread writer, out_reader, err_reader;
    try {
      if (command.stdin_bytes) writer = work.serve([&] { child.write_input(*command.stdin_bytes); });
      out_reader = work.serve([&] { result.stdout_bytes = child.read_output(1); });
      if (!command.merge_output) err_reader = work.serve([&] { result.stderr_bytes = child.read_output(2); });
    } catch (const std::system_error& error) {
      // Without its threads the child must not block on a pipe nobody serves:
      // unread outputs are closed, so it sees a broken pipe and ends.
      refused =
          OsError{0, ErrorKind::WouldBlock, std::string("cannot start a pipe thread: ") + error.what(), {}};
      if (!out_reader.joinable()) child.close_output(1);
      if (!err_reader.joinable()) child.close_output(2);
    }
    if (!writer.joinable()) child.close_input();

    std::optional<std::chrono::steady_clock::time_point> deadline;
    if (command.time_limit) deadline = started + *command.time_limit;
    if (!child.wait_for_exit(deadline)) {
      result.timed_out = true;
      if (command.grace_at_time_limit) {
        child.ask_to_end();
        child.wait_for_exit(std::chrono::steady_clock::now() + *command.grace_at_time_limit);
      }
      child.end_tree();
      child.wait_for_exit(std::nullopt);
    }
    if (!work.wait_until(std::chrono::steady_clock::now() + kPipeGrace)) {
      child.end_tree();
      child.stop_io();
    }
    // Nothing the child started outlives the run, whether or not it holds the pipes.
    child.end_tree();
    if (writer.joinable()) writer.join();
    if (out_reader.joinable()) out_reader.join();
    if (err_reader.joinable()) err_reader.join();
  }  // dropped from the record before the child's id is released
  const Result<Ending> ending = child.reap();
  if (refused) return *refused;
  if (!ending.ok()) return ending.error();
  result.exit_code = ending.value().exit_code;
  result.signal = ending.value().signal;
  return result;
}

}  // namespace platform::detail
