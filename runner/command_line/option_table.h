// The runner's command-line options, in the order they are registered and
// listed in the help text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace runner {

enum class OptionId : std::uint8_t {
  IncludeIgnored,
  Ignored,
  ForceRunInProcess,
  ExcludeShouldPanic,
  Test,
  Bench,
  List,
  FailFast,
  Help,
  Logfile,
  NoCapture,
  TestThreads,
  Skip,
  Quiet,
  Exact,
  Color,
  Format,
  ShowOutput,
  Unstable,
  ReportTime,
  EnsureTime,
  Shuffle,
  ShuffleSeed,
  // The old spelling of NoCapture: accepted as an option of its own, never shown.
  NocaptureAlias,
};

inline constexpr std::size_t kOptionCount = static_cast<std::size_t>(OptionId::NocaptureAlias) + 1;

struct OptionSpec {
  OptionId id;
  std::string_view short_name;  // one letter, or empty
  std::string_view long_name;   // empty when the option has only a letter
  std::string_view hint;        // the value's hint; empty for a flag
  std::string description;      // lines separated by line breaks
  bool hidden = false;          // left out of the help text
  bool repeatable = false;

  bool takes_value() const { return !hint.empty(); }
  // The name messages use: the long name, or the letter when there is none.
  std::string_view display_name() const { return long_name.empty() ? short_name : long_name; }
};

// Every option, indexed by OptionId.
std::span<const OptionSpec, kOptionCount> option_table();

inline const OptionSpec& option_spec(OptionId id) {
  return option_table()[static_cast<std::size_t>(id)];
}

}  // namespace runner
