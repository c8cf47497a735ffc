/*
 * Reads and changes the process's environment, and finds its arguments, executable path and
 * processor count, through libc and /proc. Environment text and arguments are checked as UTF-8
 * before they are handed out, while the executable's path is returned as the bytes the kernel
 * gives. The listings walk `environ` itself without a lock, so set_env must not run on another
 * thread meanwhile: setenv may move that array.
 */
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/environment.h"
#include "platform/utf8.h"

extern char** environ;

namespace platform {

namespace {

// Reads until read() returns 0 and asks for no size first, since files under /proc report a size
// of 0.
Result<std::string> read_whole_file(const char* path) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return last_os_error(path);
  std::string bytes;
  char buffer[4096];
  for (;;) {
    const ssize_t count = ::read(fd, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) {
      // Taken before close(), which may overwrite errno.
      const int error = count < 0 ? errno : 0;
      ::close(fd);
      if (error != 0) return os_error_from_code(error, path);
      return bytes;
    }
    bytes.append(buffer, static_cast<std::size_t>(count));
  }
}

}  // namespace

void set_env(std::string_view name, const std::string& value) {
  ::setenv(std::string(name).c_str(), value.c_str(), 1);
}

std::optional<std::string> get_env(std::string_view name) {
  const char* value = std::getenv(std::string(name).c_str());
  // A value that is not UTF-8 reads as unset here, whereas env_variables still lists its name,
  // with no value.
  if (value == nullptr || !is_valid_utf8(value)) return std::nullopt;
  return std::string(value);
}

std::vector<std::string> env_names_with_prefix(std::string_view prefix) {
  std::vector<std::string> names;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view variable = *entry;
    const std::string_view name = variable.substr(0, variable.find('='));
    if (name.starts_with(prefix) && is_valid_utf8(name)) names.emplace_back(name);
  }
  return names;
}

std::vector<EnvVariable> env_variables() {
  std::vector<EnvVariable> variables;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view variable = *entry;
    const std::size_t equals = variable.find('=');
    // getenv finds no entry without '='.
    if (equals == std::string_view::npos) continue;
    // Split at the first '=': "A=b=c" gives the name "A" and the value "b=c".
    const std::string_view name = variable.substr(0, equals);
    const std::string_view value = variable.substr(equals + 1);
    if (!is_valid_utf8(name)) continue;
    variables.push_back(
        {std::string(name), is_valid_utf8(value) ? std::optional<std::string>(value) : std::nullopt});
  }
  return variables;
}

bool same_env_name(std::string_view a, std::string_view b) {
  return a == b;
}

// The kernel keeps the arguments as the process was started with them, each
// one ended by a NUL byte (so an empty argument is a lone NUL).
Result<std::vector<std::string>> command_line_arguments() {
  Result<std::string> read = read_whole_file("/proc/self/cmdline");
  if (!read.ok()) return read.error();
  const std::string& bytes = read.value();
  std::vector<std::string> arguments;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\0', start);
    // A last argument without its NUL runs to the end. The five bytes "a", NUL, NUL, "b", NUL give
    // "a", "" and "b".
    if (end == std::string::npos) end = bytes.size();
    std::string argument = bytes.substr(start, end - start);
    if (!is_valid_utf8(argument)) {
      return OsError{0,
                     ErrorKind::InvalidInput,
                     "command-line argument " + std::to_string(arguments.size()) + " is not valid UTF-8",
                     {}};
    }
    arguments.push_back(std::move(argument));
    start = end + 1;
  }
  return arguments;
}

Result<std::string> current_executable_path() {
  std::string path(256, '\0');
  for (;;) {
    const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
    if (length < 0) return last_os_error("/proc/self/exe");
    // readlink neither ends the text with a NUL nor reports a cut, so a full buffer counts as cut:
    // a path of exactly 256 bytes is read again with 512.
    if (static_cast<std::size_t>(length) < path.size()) {
      path.resize(static_cast<std::size_t>(length));
      return path;
    }
    path.resize(path.size() * 2);
  }
}

unsigned logical_processor_count() {
  // The affinity mask counts what this process may use (containers, taskset).
  cpu_set_t set;
  if (::sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<unsigned>(CPU_COUNT(&set));
  // Reached when the mask cannot be read, as when the kernel's is larger than cpu_set_t; 0 means
  // the count is unknown.
  const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<unsigned>(online) : 0;
}

}  // namespace platform
