/*
 * Reads numbers from settings. An unset one gives nothing, which leaves the choice to the caller,
 * and a malformed or out-of-range one ends in reject_setting and does not fall back to a default.
 */
#include "runner/command_line/numeric_settings.h"

#include <limits>
#include <string>

#include "platform/threads.h"
#include "runner/core/number_reading.h"
#include "runner/core/setting_message.h"

namespace runner {

namespace {

// Must not return: the callers go on to use the reading's value without another check.
[[noreturn]] void reject_setting(std::string_view name, const std::string& value, std::string_view wanted) {
  refuse_setting(bad_setting_message(name, value, wanted));
}

}  // namespace

std::optional<std::uint64_t> shuffle_seed_from_setting(const Environment& env) {
  const std::optional<std::string> value = env(setting::kShuffleSeed);
  if (!value) return std::nullopt;
  const NumberReading reading = read_unsigned(*value);
  if (!reading.value) reject_setting(setting::kShuffleSeed, *value, "a number");
  return reading.value;
}

std::optional<std::size_t> thread_count_from_setting(const Environment& env) {
  const std::optional<std::string> value = env(setting::kTestThreads);
  if (!value) return std::nullopt;
  // The limit keeps the value within size_t, so the cast at the end loses nothing.
  const NumberReading reading = read_unsigned(*value, std::numeric_limits<std::size_t>::max());
  if (!reading.value || *reading.value == 0) {
    reject_setting(setting::kTestThreads, *value, "a positive integer");
  }
  // Kept apart from the check above so that a number that is too large gets a message naming the
  // limit.
  if (*reading.value > kMaxTestThreads) reject_setting(setting::kTestThreads, *value, "at most 1024 threads");
  return static_cast<std::size_t>(*reading.value);
}

std::optional<std::size_t> stack_size_from_setting(const Environment& env) {
  const std::optional<std::string> value = env(setting::kStackSize);
  if (!value) return std::nullopt;
  const NumberReading reading = read_unsigned(*value, std::numeric_limits<std::size_t>::max());
  // A stack below the floor would crash the tests instead of running them.
  if (!reading.value || *reading.value > kMaxStackSize ||
      (*reading.value != 0 && *reading.value < platform::kMinimumStackSize)) {
    reject_setting(
        setting::kStackSize, *value,
        "0 (the system's default) or a number of bytes from 262144 (256 KiB) to 1073741824 (1 GiB)");
  }
  // Zero passes as a value of its own, the system's default, and differs from an unset setting.
  return static_cast<std::size_t>(*reading.value);
}

}  // namespace runner
