/*
 * Runs each attempt of a test in a child process and turns what that child leaves behind into a
 * ChildAttempt. The program path, arguments, records folder and token are gathered once at
 * creation and then shared read-only by concurrent attempts, which stay apart because every file
 * name is built from the test index and the attempt number. An attempt tries a forked copy first,
 * then a fresh start of the program, and reads the record only after the child has ended.
 */
#include "runner/recovery/isolation_parent.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "platform/environment.h"
#include "platform/files.h"
#include "platform/fork_server.h"
#include "platform/output_stream.h"
#include "platform/process.h"
#include "runner/core/panic.h"
#include "runner/recovery/isolation_child.h"
#include "runner/recovery/isolation_record.h"
#include "runner/recovery/isolation_server.h"

namespace runner {
namespace {

// The record file's bytes; empty when the child left none.
std::string take_record(const std::string& path) {
  std::string bytes;
  {
    // The inner block closes the stream before the removal below, since some platforms refuse to
    // remove an open file. Going through u8string makes the path read as UTF-8 whatever the
    // platform's narrow encoding is.
    const std::u8string name(path.begin(), path.end());
    std::ifstream file(std::filesystem::path(name), std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(file), {});
  }
  std::error_code ignored;
  // A failed removal, or a child that left no file, is no error here: the bytes are already in
  // hand, and empty bytes decode to no record.
  std::filesystem::remove(std::filesystem::path(std::u8string(path.begin(), path.end())), ignored);
  return bytes;
}

// The test's own time limit, else the run's.
std::optional<TestTimeout> time_limit_of(const TestDescriptor& test,
                                         const std::optional<TestTimeout>& run_limit) {
  if (!test.timeout_seconds) return run_limit;
  char text[64];
  // The text is the shortest form that reads back to the same number, so 1.5 seconds gives a limit
  // of 1500 ms and the text "1.5".
  const auto written = std::to_chars(text, text + sizeof text, *test.timeout_seconds);
  const auto limit = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::duration<double>(*test.timeout_seconds));
  return TestTimeout{limit, std::string(text, written.ptr)};
}

}  // namespace

platform::Result<std::shared_ptr<const IsolatedChildren>> IsolatedChildren::create(
    const RunOptions& options, std::optional<TestTimeout> timeout) {
  auto program = platform::current_executable_path();
  if (!program.ok()) return program.error();
  auto arguments = platform::command_line_arguments();
  if (!arguments.ok()) return arguments.error();
  auto records = platform::create_temp_dir();
  if (!records.ok()) return records.error();
  // The first argument is the program's own name, which the path found above replaces; the rest is
  // repeated so that a freshly started child parses the same options.
  std::vector<std::string> args(arguments.value().begin() + 1, arguments.value().end());
  return std::shared_ptr<const IsolatedChildren>(std::make_shared<IsolatedChildren>(
      std::move(program.value()), std::move(args), std::move(records.value()), options, std::move(timeout)));
}

std::string IsolatedChildren::new_token() {
  std::random_device random;
  std::string token;
  // Four draws of eight hex digits make 32 characters, well under the size the child accepts for a
  // token. Each part needs nine bytes for its digits and the terminating null.
  for (int i = 0; i < 4; ++i) {
    char part[9];
    std::snprintf(part, sizeof part, "%08x", static_cast<unsigned>(random()));
    token += part;
  }
  return token;
}

platform::Result<platform::RunResult> IsolatedChildren::start_child(platform::Command& command,
                                                                    std::string_view test_name,
                                                                    const std::string& record_path) const {
  const bool hint_shown = backtrace_hint_shown();
  std::optional<platform::Result<platform::RunResult>> forked = platform::run_forked_and_collect(
      command, encode_forked_request({std::string(test_name), record_path, hint_shown, true, std::nullopt}));
  // An engaged result is final even when it holds an error; only an empty one leads to the fresh
  // start below. The forked request says outright that the parent set it up, so no token is
  // written on this path.
  if (forked) return std::move(*forked);
  command.program = program_;
  command.args = args_;
  command.env(std::string(setting::kIsolatedTest), std::string(test_name));
  command.env(std::string(setting::kIsolatedRecord), record_path);
  // The token must be on disk before the child starts, because the child compares this file with
  // its standard input at once and then removes it. The token is shared by all children, but each
  // gets its own file beside its record.
  auto token_left = platform::write_file(isolated_child_token_path(record_path), token_);
  if (!token_left.ok()) return token_left.error();
  command.stdin_bytes = token_;
  // The child looks only at whether this setting is present, not at its value, so it is left out
  // entirely when no hint was shown.
  if (hint_shown) command.env(std::string(setting::kIsolatedHintShown), "1");
  return platform::run_and_collect(command);
}

ChildAttempt IsolatedChildren::run(std::size_t index, std::uint32_t attempt,
                                   const TestDescriptor& test) const {
  // Index 12 and attempt 2 give the record "12-2", the token file "12-2.token" and the temporary
  // folder "12-2-tmp". A pair must not be in use twice at the same time.
  const std::string record_path =
      platform::join_path(records_.path(), std::to_string(index) + "-" + std::to_string(attempt));
  platform::Command command;
  command.merge_output = true;
  const std::optional<TestTimeout> timeout = time_limit_of(test, timeout_);
  if (timeout) command.time_limit = timeout->limit;
  // A child at the time limit ends its own tools and removes its homes when asked to end.
  command.grace_at_time_limit = std::chrono::milliseconds(500);
  // The child's temporary folders go into one of its own, which is removed however it ended:
  // a child ended at the time limit cannot remove what it made. None is made once the program
  // is ending, and then no child starts.
  std::optional<platform::Result<platform::TempDir>> temp_dir =
      platform::create_named_temp_dir(record_path + "-tmp");
  if (temp_dir->ok()) command.env("TEST_TMPDIR", temp_dir->value().path());

  const auto start = std::chrono::steady_clock::now();
  // Without a temporary folder no child is started, and the folder's error is reported as the
  // start error.
  auto collected = temp_dir->ok() ? start_child(command, test.name, record_path)
                                  : platform::Result<platform::RunResult>(temp_dir->error());
  // The record lies beside this folder, not inside it, so it is still there to be read below.
  temp_dir.reset();
  ChildAttempt attempt_facts;
  if (measure_time_) attempt_facts.elapsed = std::chrono::steady_clock::now() - start;
  if (!collected.ok()) {
    attempt_facts.start_error = collected.error().message;
    return attempt_facts;
  }
  attempt_facts.process = std::move(collected.value());
  // Set whenever a limit applies, not only when it was reached; the process result has to tell
  // which.
  if (timeout) attempt_facts.time_limit_message = timed_out_message(*timeout);
  // A child that died before finishing its record leaves the recorded outcome unset, and the
  // caller has only the process result to judge by.
  if (std::optional<ChildRecord> record = decode_child_record(take_record(record_path))) {
    // Carries the hint back into this process, so that children started later are told it has been
    // shown.
    if (record->backtrace_hint_shown) mark_backtrace_hint_shown();
    attempt_facts.recorded_outcome = std::move(record->outcome);
    attempt_facts.recorded_exec_time = record->exec_time;
  }
  // The output is passed on only after the child has ended, and merged, so what it wrote to
  // standard error also goes to standard output.
  if (forward_output_) {
    (void)platform::standard_output().write(attempt_facts.process.stdout_bytes);
    attempt_facts.output_forwarded = true;
  }
  return attempt_facts;
}

}  // namespace runner
