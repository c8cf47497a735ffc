/*
 * Answers setting look-ups from a snapshot of the environment and holds the two flags that code
 * reads without being handed one. The flags are plain variables without a lock, so
 * set_process_wide_settings has to run before other threads read them.
 */
#include "runner/core/settings.h"

namespace runner {
namespace {

ProcessWideSettings process_wide;

}  // namespace

std::optional<std::string> Environment::operator()(std::string_view name) const {
  for (const platform::EnvVariable& variable : variables_) {
    // The first match decides, even when it holds no value.
    if (platform::same_env_name(variable.name, name)) return variable.value;
  }
  return std::nullopt;
}

bool Environment::is_on(std::string_view name) const {
  const std::optional<std::string> value = (*this)(name);
  // An empty value is on, and so is "00"; just unset and exactly "0" are off.
  return value.has_value() && *value != "0";
}

std::vector<std::string> Environment::names_starting_with(std::string_view prefix) const {
  std::vector<std::string> names;
  for (const platform::EnvVariable& variable : variables_) {
    if (variable.name.starts_with(prefix)) names.push_back(variable.name);
  }
  return names;
}

Environment process_environment() {
  return Environment(platform::env_variables());
}

void set_process_wide_settings(const Environment& env) {
  process_wide.backtraces = env.is_on(setting::kBacktrace);
  process_wide.listing_shows_test_kind = env.is_on(setting::kListTestKind);
}

const ProcessWideSettings& process_wide_settings() {
  return process_wide;
}

}  // namespace runner
