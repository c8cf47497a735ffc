// Child program for the process runner tests. The first argument picks what
// it does:
//   args ARG...     each argument of the process command line as "<length>:<text>\n"
//   crt-args ARG... the same, as the C runtime split them for main()
//   env NAME        the variable's value, or "<unset>"
//   cat             copies standard input to standard output
//   count-input     reads standard input to its end, then prints how many bytes came
//                   and how many pipes it holds besides its standard streams
//   spew N          writes N bytes to standard output and N to standard error, interleaved
//   exit N          exits with status N
//   sleep MS        sleeps without reading its input, then exits 0
//   kill-self       dies of a signal (SIGKILL; POSIX only)
//   crash           dies of an access violation (SIGSEGV on POSIX)
//   merged          writes "out1" to standard output, "err" to standard error, "out2" to
//                   standard output, each written at once
//   pid-file PATH MS  writes its process id into PATH, then sleeps MS
//   nest PATH       starts "pid-file PATH 60000" through the process runner, waits until PATH
//                   holds the id, then ends itself abruptly (SIGKILL; TerminateProcess)
//   hold-pipes      starts "sleep 60000" holding its standard streams, then exits 0
//   interruptible PATH MS  ends cleanly on an interruption, taking MS to compose its last
//                   line; makes a temporary directory (its path in PATH.home) and starts
//                   "pid-file PATH.child 60000", then writes its own id into PATH and sleeps
//   signal-state    ends cleanly on an interruption and survives broken pipes, then prints, from
//                   a thread of its own, the signal lines of /proc/self/status of a program that
//                   std::system starts (POSIX only)
//   raise SIGNAL    ends cleanly on an interruption, then raises SIGNAL on a thread of its own
//                   and sleeps (POSIX only)
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "platform/environment.h"
#include "platform/files.h"
#include "platform/output_stream.h"
#include "platform/process.h"
#include "platform/process_ids.h"
#include "platform/signals.h"
#include "platform/temp_dir.h"
#include "platform/testdata/crash_by_signal.h"

namespace {

void print_arguments(const std::vector<std::string>& arguments) {
  std::string text;
  for (std::size_t i = 2; i < arguments.size(); ++i) {
    text += std::to_string(arguments[i].size()) + ":" + arguments[i] + "\n";
  }
  platform::standard_output().write(text);
}

std::string read_all_input() {
  std::string bytes;
  char buffer[65536];
  std::size_t count;
  while ((count = std::fread(buffer, 1, sizeof buffer, stdin)) > 0) bytes.append(buffer, count);
  return bytes;
}

// Pipes that reached this process other than as its standard streams: ends
// of a sibling's pipes that leaked into it when both were started at once.
int other_pipes() {
  int count = 0;
#ifdef _WIN32
  // Handle values are small multiples of 4; a test program holds far fewer
  // than the thousand probed here.
  const HANDLE standard[] = {GetStdHandle(STD_INPUT_HANDLE), GetStdHandle(STD_OUTPUT_HANDLE),
                             GetStdHandle(STD_ERROR_HANDLE)};
  for (ULONG_PTR value = 4; value < 4096; value += 4) {
    const HANDLE handle = reinterpret_cast<HANDLE>(value);
    DWORD flags = 0;
    if (!GetHandleInformation(handle, &flags) || GetFileType(handle) != FILE_TYPE_PIPE) continue;
    if (std::find(std::begin(standard), std::end(standard), handle) == std::end(standard)) ++count;
  }
#else
  for (int fd = 3; fd < 1024; ++fd) {
    struct stat info;
    if (fcntl(fd, F_GETFD) != -1 && fstat(fd, &info) == 0 && S_ISFIFO(info.st_mode)) ++count;
  }
#endif
  return count;
}

int spew(std::size_t total) {
  const std::string chunk(65536, 'x');
  for (std::size_t done = 0; done < total; done += chunk.size()) {
    const std::string_view piece = std::string_view(chunk).substr(0, std::min(chunk.size(), total - done));
    if (platform::standard_output().write(piece) || platform::standard_error().write(piece)) return 1;
  }
  return 0;
}

[[noreturn]] void end_abruptly() {
#ifdef _WIN32
  TerminateProcess(GetCurrentProcess(), 9);
#else
  std::raise(SIGKILL);
#endif
  std::abort();
}

// Written to a temporary name and renamed, so that a reader never sees half an id.
int write_pid_file(const std::string& path, int sleep_ms) {
  const std::string temporary = path + ".part";
  if (!platform::write_file(temporary, std::to_string(platform::current_process_id())).ok()) return 2;
  std::filesystem::rename(temporary, path);
  std::this_thread::sleep_for(std::chrono::milliseconds(sleep_ms));
  return 0;
}

int nest(const std::string& self, const std::string& path) {
  std::thread([self, path] {
    platform::Command command;
    command.program = self;
    command.arg("pid-file").arg(path).arg("60000");
    (void)platform::run_and_collect(command);
  }).detach();
  while (!std::filesystem::exists(path)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  end_abruptly();
}

int interruptible(const std::string& self, const std::string& path, int delay_ms) {
  platform::end_cleanly_on_interrupt([delay_ms](std::string_view interruption) {
    std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
    return "interrupted by " + std::string(interruption);
  });
  auto home = platform::create_temp_dir();
  if (!home.ok() || !platform::write_file(path + ".home", home.value().path()).ok()) return 2;
  std::thread([self, path] {
    platform::Command command;
    command.program = self;
    command.arg("pid-file").arg(path + ".child").arg("60000");
    (void)platform::run_and_collect(command);
  }).detach();
  while (!std::filesystem::exists(path + ".child")) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return write_pid_file(path, 60000);
}

#ifndef _WIN32
int print_signal_state_of_a_system_child() {
  platform::end_cleanly_on_interrupt([](std::string_view interruption) { return std::string(interruption); });
  platform::ignore_broken_pipe_signal();
  int status = -1;
  std::thread([&] { status = std::system("grep -E '^Sig(Blk|Ign)' /proc/self/status"); }).join();
  return status == 0 ? 0 : 2;
}

int raise_on_a_thread(int signal) {
  platform::end_cleanly_on_interrupt(
      [](std::string_view interruption) { return "interrupted by " + std::string(interruption); });
  std::thread([signal] { std::raise(signal); }).join();
  std::this_thread::sleep_for(std::chrono::seconds(10));
  return 0;
}
#endif

// The sleeper inherits this process's standard streams as they are.
int hold_pipes(const std::string& self) {
#ifdef _WIN32
  std::wstring line = L"\"" + std::filesystem::path(self).wstring() + L"\" sleep 60000";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process))
    return 2;
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
#else
  const pid_t pid = fork();
  if (pid == 0) {
    execl(self.c_str(), self.c_str(), "sleep", "60000", static_cast<char*>(nullptr));
    _exit(127);
  }
  if (pid < 0) return 2;
#endif
  std::printf("started\n");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
  // Bytes pass unchanged: no CR inserted before LF.
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "args") {
    const auto arguments = platform::command_line_arguments();
    if (!arguments.ok()) {
      std::fprintf(stderr, "%s\n", arguments.error().debug_description().c_str());
      return 2;
    }
    print_arguments(arguments.value());
    return 0;
  }
  if (mode == "crt-args") {
    print_arguments(std::vector<std::string>(argv, argv + argc));
    return 0;
  }
  if (mode == "env" && argc > 2) {
    const auto value = platform::get_env(argv[2]);
    platform::standard_output().write(value ? *value : "<unset>");
    return 0;
  }
  if (mode == "cat") {
    const std::string input = read_all_input();
    return platform::standard_output().write(input) ? 1 : 0;
  }
  if (mode == "count-input") {
    const std::size_t size = read_all_input().size();
    std::printf("%zu %d", size, other_pipes());
    return 0;
  }
  if (mode == "spew" && argc > 2) return spew(std::strtoull(argv[2], nullptr, 10));
  if (mode == "exit" && argc > 2) return static_cast<int>(std::strtoul(argv[2], nullptr, 10));
  if (mode == "sleep" && argc > 2) {
    std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(argv[2])));
    return 0;
  }
#ifndef _WIN32
  if (mode == "kill-self") std::raise(SIGKILL);
  if (mode == "signal-state") return print_signal_state_of_a_system_child();
  if (mode == "raise" && argc > 2) return raise_on_a_thread(std::atoi(argv[2]));
#endif
  if (mode == "crash") {
    std::fflush(stdout);
    // An address in the never-mapped first page, but not null: a null store is caught as
    // undefined behaviour in a sanitizer build before it can fault.
    volatile char* volatile nowhere = reinterpret_cast<volatile char*>(std::uintptr_t{16});
    *nowhere = 1;
  }
  if (mode == "merged") {
    for (const auto& [stream, text] :
         {std::pair{&platform::standard_output(), "out1"}, std::pair{&platform::standard_error(), "err"},
          std::pair{&platform::standard_output(), "out2"}}) {
      if (stream->write(text)) return 1;
    }
    return 0;
  }
  if (mode == "pid-file" && argc > 3) return write_pid_file(argv[2], std::atoi(argv[3]));
  if (mode == "nest" && argc > 2) return nest(argv[0], argv[2]);
  if (mode == "hold-pipes") return hold_pipes(argv[0]);
  if (mode == "interruptible" && argc > 3) return interruptible(argv[0], argv[2], std::atoi(argv[3]));
  std::fprintf(stderr, "process_fixture: unknown mode\n");
  return 64;
}
