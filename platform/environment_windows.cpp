/*
 * Serves the same calls through the wide-character Windows API: names and values are widened on
 * the way in and narrowed on the way out. Text that narrow cannot convert yields no value, which
 * each caller turns into an unset variable, a skipped name or an error. The listings walk a copy
 * of the environment that GetEnvironmentStringsW allocates, so it has to be freed after the walk.
 */
#include <windows.h>
// shellapi.h needs the types of windows.h.
#include <shellapi.h>

#include "platform/environment.h"
#include "platform/wide_text_windows.h"

namespace platform {

void set_env(std::string_view name, const std::string& value) {
  SetEnvironmentVariableW(widen(name).c_str(), widen(value).c_str());
}

std::optional<std::string> get_env(std::string_view name) {
  const std::wstring wide_name = widen(name);
  std::wstring value(64, L'\0');
  for (;;) {
    // An empty value also returns 0; only the error code tells it from "unset".
    SetLastError(ERROR_SUCCESS);
    const DWORD length =
        GetEnvironmentVariableW(wide_name.c_str(), value.data(), static_cast<DWORD>(value.size()));
    if (length == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
    // On success the length leaves out the terminator, so it is below the buffer's size. A value
    // of 100 characters first returns 101; the buffer grows to that, and the second call returns
    // 100. It loops because the value may grow between two calls.
    if (length < value.size()) {
      value.resize(length);
      return narrow(value);
    }
    value.resize(length);  // the size needed, terminator included
  }
}

std::vector<std::string> env_names_with_prefix(std::string_view prefix) {
  std::vector<std::string> names;
  wchar_t* block = GetEnvironmentStringsW();
  if (block == nullptr) return names;
  // Each entry ends with a NUL and an empty entry ends the block, hence the step of size plus one.
  for (const wchar_t* entry = block; *entry != L'\0'; entry += std::wstring_view(entry).size() + 1) {
    const std::wstring_view variable = entry;
    // Names of the hidden per-drive variables ("=C:=C:\dir") begin with '='.
    const std::optional<std::string> name = narrow(variable.substr(0, variable.find(L'=', 1)));
    if (name && name->starts_with(prefix)) names.push_back(*name);
  }
  FreeEnvironmentStringsW(block);
  return names;
}

std::vector<EnvVariable> env_variables() {
  std::vector<EnvVariable> variables;
  wchar_t* block = GetEnvironmentStringsW();
  if (block == nullptr) return variables;
  for (const wchar_t* entry = block; *entry != L'\0'; entry += std::wstring_view(entry).size() + 1) {
    const std::wstring_view variable = entry;
    // Names of the hidden per-drive variables ("=C:=C:\dir") begin with '='.
    const std::size_t equals = variable.find(L'=', 1);
    if (equals == std::wstring_view::npos) continue;
    // The search from index 1 splits "=C:=C:\dir" into "=C:" and "C:\dir". A name that cannot be
    // narrowed drops the entry; such a value only leaves it without one.
    std::optional<std::string> name = narrow(variable.substr(0, equals));
    if (name) variables.push_back({std::move(*name), narrow(variable.substr(equals + 1))});
  }
  FreeEnvironmentStringsW(block);
  return variables;
}

// The comparison that the system's own look-up of a variable makes.
bool same_env_name(std::string_view a, std::string_view b) {
  if (a == b) return true;
  const std::wstring wide_a = widen(a);
  const std::wstring wide_b = widen(b);
  // TRUE ignores case, so "Path" and "PATH" are one name; an ordinal comparison does not depend on
  // the locale.
  return CompareStringOrdinal(wide_a.data(), static_cast<int>(wide_a.size()), wide_b.data(),
                              static_cast<int>(wide_b.size()), TRUE) == CSTR_EQUAL;
}

Result<std::vector<std::string>> command_line_arguments() {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return last_os_error();
  std::vector<std::string> arguments;
  for (int i = 0; i < count; ++i) {
    std::optional<std::string> argument = narrow(wide[i]);
    if (!argument) {
      // The pointers and their strings are one allocation, freed by one call on either way out.
      LocalFree(wide);
      return OsError{
          0,
          ErrorKind::InvalidInput,
          "command-line argument " + std::to_string(i) + " is not valid Unicode (unpaired surrogate)",
          {}};
    }
    arguments.push_back(std::move(*argument));
  }
  LocalFree(wide);
  return arguments;
}

Result<std::string> current_executable_path() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return last_os_error();
    // A full buffer means the name was cut short.
    if (length < path.size()) {
      path.resize(length);
      return narrow_lossy(path);
    }
    path.resize(path.size() * 2);
  }
}

unsigned logical_processor_count() {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  // Counts the processors of the current processor group, 64 at most, without regard to the
  // process's affinity mask.
  return info.dwNumberOfProcessors;
}

}  // namespace platform
