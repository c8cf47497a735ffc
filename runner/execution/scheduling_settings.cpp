/*
 * Turns the scheduling values found in the environment into SchedulingSettings, and checks a
 * test's own group and slots. An absent setting keeps its default, and the first bad value ends
 * the reading with its message in place of the settings. The group list and a test's named group
 * go through the same name check, so the two agree on which names are usable.
 */
#include "runner/execution/scheduling_settings.h"

#include "runner/core/number_reading.h"
#include "runner/core/setting_message.h"

namespace runner {
namespace {

// The characters that separate the entries of the group setting, which no group name may hold.
constexpr std::string_view kGroupSeparators = ",=";

bool usable_group_name(std::string_view name) {
  return !name.empty() && name.find_first_of(kGroupSeparators) == std::string_view::npos;
}

// "database=1,network=2": every group named once, each with a cap of at least 1.
std::variant<GroupLimits, std::string> read_group_limits(std::string_view value) {
  const auto refuse = [&](std::string_view wanted) {
    return bad_setting_message(setting::kGroupLimits, value, wanted);
  };
  GroupLimits limits;
  std::string_view rest = value;
  while (true) {
    const auto comma = rest.find(',');
    // Without a comma this takes all that is left. An empty value or a trailing comma thus gives
    // an empty entry, which is refused for having no equals sign.
    const std::string_view entry = rest.substr(0, comma);
    const auto equals = entry.find('=');
    const std::string_view name = entry.substr(0, equals);
    if (equals == std::string_view::npos || !usable_group_name(name)) {
      return refuse("a list of GROUP=COUNT separated by commas, such as database=1,network=2");
    }
    // The upper bound keeps the later cast to 32 bits from losing digits.
    const NumberReading count = read_unsigned(entry.substr(equals + 1), UINT32_MAX);
    if (!count.value) return refuse("a whole number of tests for each group, such as database=1");
    if (*count.value == 0)
      return refuse("at least 1 test at a time for each group: `" + std::string(entry) + "` would run none");
    // emplace leaves an existing entry alone and returns false in second, which is how a repeated
    // name shows.
    if (!limits.emplace(std::string(name), static_cast<std::uint32_t>(*count.value)).second) {
      return refuse("each group named once: `" + std::string(name) + "` is named twice");
    }
    if (comma == std::string_view::npos) return limits;
    rest = rest.substr(comma + 1);
  }
}

}  // namespace

std::variant<SchedulingSettings, std::string> read_scheduling_settings(const Environment& env) {
  SchedulingSettings settings;
  if (auto value = env(setting::kGroupLimits)) {
    auto limits = read_group_limits(*value);
    if (auto* error = std::get_if<std::string>(&limits)) return std::move(*error);
    settings.group_limits = std::move(std::get<GroupLimits>(limits));
  }
  if (auto value = env(setting::kMaxFail)) {
    const NumberReading reading = read_unsigned(*value);
    // Zero is refused because the run would count as capped before any failure.
    if (!reading.value || *reading.value == 0) {
      return bad_setting_message(setting::kMaxFail, *value,
                                 "a whole number of failures of at least 1, such as 3");
    }
    settings.max_failures = *reading.value;
  }
  if (auto value = env(setting::kWorkers)) {
    if (*value == "pool") {
      // The value `thread` needs no assignment, being the default.
      settings.workers = WorkerMode::Pool;
    } else if (*value != "thread") {
      return bad_setting_message(setting::kWorkers, *value, "`thread` or `pool`");
    }
  }
  return settings;
}

std::string scheduling_attribute_error(std::string_view group, std::uint32_t slots) {
  if (slots == 0) return "slots(0); it should be at least 1 thread";
  // An empty group is no group; a name the group setting cannot spell could never be capped.
  if (!group.empty() && !usable_group_name(group)) {
    return "group(\"" + std::string(group) + "\"); it should be a name without `,` or `=`";
  }
  return {};
}

}  // namespace runner
