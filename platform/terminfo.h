// Terminal descriptions in the compiled terminfo format: finding the file for
// a terminal type and reading the capabilities that colour output needs.
// Portable code: TERM may be set under Windows too (MSYS, mintty).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Looks an environment variable up; nothing when unset.
using EnvLookup = std::function<std::optional<std::string>(std::string_view name)>;

// The capabilities of one description, by their short names ("colors",
// "setaf", "setab", "sgr0", "sgr", "op"). Absent and cancelled ones are left out.
struct TerminalDescription {
  std::map<std::string, std::int32_t, std::less<>> numbers;
  std::map<std::string, std::string, std::less<>> strings;

  std::optional<std::int32_t> number(std::string_view name) const;
  const std::string* string(std::string_view name) const;
};

// Reads a compiled description in either binary format: the legacy one with
// 16-bit numbers or the extended one with 32-bit numbers. Nothing when the
// bytes are not such a description.
std::optional<TerminalDescription> parse_terminal_description(std::string_view bytes);

// Separates the entries of TERMINFO_DIRS: Windows paths hold colons, and an
// MSYS shell hands path lists to Windows programs with semicolons.
#ifdef _WIN32
inline constexpr char kTerminfoDirsSeparator = ';';
#else
inline constexpr char kTerminfoDirsSeparator = ':';
#endif

// The directories searched, in order: $TERMINFO, $HOME/.terminfo, each entry
// of $TERMINFO_DIRS (an empty entry meaning /usr/share/terminfo), then
// /etc/terminfo, /lib/terminfo and /usr/share/terminfo.
std::vector<std::string> terminfo_directories(const EnvLookup& env);

// The first readable description of `term` in those directories, stored under
// either the first letter of the name or the hexadecimal code of its first byte.
std::optional<TerminalDescription> find_terminal_description(std::string_view term, const EnvLookup& env);

}  // namespace platform
