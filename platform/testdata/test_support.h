// Small helpers shared by the platform tests.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include <chrono>
#include <thread>

#ifdef _WIN32
#include <windows.h>

#include "platform/wide_text_windows.h"
#else
#include <signal.h>

#include <cstdlib>
#endif

namespace platform::testing {

// Sets (or with `value` absent, removes) a variable of this process.
inline void set_env(const std::string& name, const std::optional<std::string>& value) {
#ifdef _WIN32
  SetEnvironmentVariableW(widen(name).c_str(), value ? widen(*value).c_str() : nullptr);
#else
  if (value) {
    setenv(name.c_str(), value->c_str(), 1);
  } else {
    unsetenv(name.c_str());
  }
#endif
}

inline std::string read_file(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Read-only for everyone; on Windows this sets the read-only attribute.
inline void make_read_only(const std::string& path) {
  std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                         std::filesystem::perms::others_read);
}

// True once the process with this id has ended (a zombie that nobody reaps counts as ended),
// waiting at most `limit`.
inline bool process_ends_within(const std::string& pid, std::chrono::milliseconds limit) {
#ifdef _WIN32
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(std::stoul(pid)));
  if (process == nullptr) return true;
  const bool ended = WaitForSingleObject(process, static_cast<DWORD>(limit.count())) == WAIT_OBJECT_0;
  CloseHandle(process);
  return ended;
#else
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    const std::string stat = read_file("/proc/" + pid + "/stat");
    const std::size_t state = stat.rfind(") ");
    if (::kill(std::stoi(pid), 0) != 0 || state == std::string::npos || stat[state + 2] == 'Z') return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
#endif
}

}  // namespace platform::testing
