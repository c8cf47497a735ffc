#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "platform/process.h"
#include "platform/process_collect.h"
#include "platform/signals.h"

extern char** environ;

namespace platform {

namespace {

class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    reset();
    std::swap(fd_, other.fd_);
    return *this;
  }
  ~UniqueFd() { reset(); }
  int get() const { return fd_; }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

struct Pipe {
  UniqueFd read;
  UniqueFd write;
};

// Close-on-exec, so that a child started by another thread at the same
// moment inherits none of them. Both ends are kept above the standard
// descriptors: dup2 of a descriptor onto itself would leave it close-on-exec.
Result<Pipe> make_pipe() {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return last_os_error();
  Pipe pipe{UniqueFd(ends[0]), UniqueFd(ends[1])};
  for (UniqueFd* end : {&pipe.read, &pipe.write}) {
    if (end->get() > STDERR_FILENO) continue;
    const int moved = ::fcntl(end->get(), F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    if (moved < 0) return last_os_error();
    *end = UniqueFd(moved);
  }
  return pipe;
}

// The inherited variables with the overrides applied; a later override of the
// same name wins.
std::vector<std::string> child_environment(const Command& command) {
  std::vector<std::pair<std::string_view, std::string_view>> overrides;
  for (const auto& [name, value] : command.env_overrides) {
    auto earlier =
        std::find_if(overrides.begin(), overrides.end(), [&](const auto& o) { return o.first == name; });
    if (earlier != overrides.end()) {
      earlier->second = value;
    } else {
      overrides.emplace_back(name, value);
    }
  }
  std::vector<std::string> entries;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    const std::string_view entry = *variable;
    const std::string_view name = entry.substr(0, entry.find('='));
    if (std::none_of(overrides.begin(), overrides.end(), [&](const auto& o) { return o.first == name; })) {
      entries.emplace_back(entry);
    }
  }
  for (const auto& [name, value] : overrides) entries.push_back(std::string(name) + "=" + std::string(value));
  return entries;
}

std::vector<char*> pointers_to(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& text : strings) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

class Child {
 public:
  Child(pid_t pid, UniqueFd input, UniqueFd output, UniqueFd error)
      : pid_(pid), input_(std::move(input)), outputs_{std::move(output), std::move(error)} {}

  void write_input(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t written = ::write(input_.get(), bytes.data(), bytes.size());
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) break;  // EPIPE: the child does not read; the rest is dropped
      bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    input_.reset();
  }

  void close_input() { input_.reset(); }

  std::string read_output(int stream) {
    UniqueFd& fd = outputs_[stream - 1];
    std::string bytes;
    char buffer[65536];
    for (;;) {
      const ssize_t count = ::read(fd.get(), buffer, sizeof buffer);
      if (count < 0 && errno == EINTR) continue;
      if (count < 0) bytes.clear();
      if (count <= 0) break;
      bytes.append(buffer, static_cast<std::size_t>(count));
    }
    fd.reset();
    return bytes;
  }

  void close_output(int stream) { outputs_[stream - 1].reset(); }

  // A death by signal N is reported as 128 + N, as shells do.
  Result<std::uint32_t> wait() {
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0) {
      if (errno != EINTR) return last_os_error();
    }
    if (WIFSIGNALED(status)) return static_cast<std::uint32_t>(128 + WTERMSIG(status));
    return static_cast<std::uint32_t>(WEXITSTATUS(status));
  }

 private:
  pid_t pid_;
  UniqueFd input_;
  UniqueFd outputs_[2];
};

// Writing into a child that has exited must be an EPIPE error, not the end of
// this process. Done on first use, so that any program using this is safe.
void ignore_broken_pipe_signal_once() {
  static std::once_flag once;
  std::call_once(once, ignore_broken_pipe_signal);
}

// glibc's posix_spawn reports a failed exec (missing or not executable
// program) as its own error, so "could not start" never looks like an exit.
Result<pid_t> spawn(const Command& command, const Pipe& input, const Pipe& output, const Pipe& error) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input.read.get(), STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, output.write.get(), STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, error.write.get(), STDERR_FILENO);

  // The child starts with the usual signal state, not with our ignored SIGPIPE
  // or a mask inherited from the calling thread.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t signals;
  sigemptyset(&signals);
  posix_spawnattr_setsigmask(&attributes, &signals);
  sigaddset(&signals, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &signals);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::vector<std::string> argv_strings{command.program};
  argv_strings.insert(argv_strings.end(), command.args.begin(), command.args.end());
  std::vector<char*> argv = pointers_to(argv_strings);
  std::vector<std::string> env_strings = child_environment(command);
  std::vector<char*> envp = pointers_to(env_strings);

  pid_t pid = 0;
  const bool search_path = command.program.find('/') == std::string::npos;
  const int failure =
      search_path
          ? posix_spawnp(&pid, command.program.c_str(), &actions, &attributes, argv.data(), envp.data())
          : posix_spawn(&pid, command.program.c_str(), &actions, &attributes, argv.data(), envp.data());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (failure != 0) return os_error_from_code(failure, command.program);
  return pid;
}

}  // namespace

Result<RunResult> run_and_collect(const Command& command) {
  ignore_broken_pipe_signal_once();
  if (std::optional<OsError> invalid = detail::invalid_command(command)) return *invalid;
  Result<Pipe> input = make_pipe();
  if (!input.ok()) return input.error();
  Result<Pipe> output = make_pipe();
  if (!output.ok()) return output.error();
  Result<Pipe> error = make_pipe();
  if (!error.ok()) return error.error();

  Result<pid_t> pid = spawn(command, input.value(), output.value(), error.value());
  if (!pid.ok()) return pid.error();
  Child child(pid.value(), std::move(input.value().write), std::move(output.value().read),
              std::move(error.value().read));
  // Only the child may hold these ends now, so each pipe ends when it does.
  input.value().read.reset();
  output.value().write.reset();
  error.value().write.reset();
  return detail::collect(child, command.stdin_bytes);
}

}  // namespace platform
