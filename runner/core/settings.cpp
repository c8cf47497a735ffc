/*
 * Wraps the platform's variable lookup as an Environment and derives the listing switch from it,
 * which stays fixed after its first use.
 */
#include "runner/core/settings.h"

#include "platform/environment.h"

namespace runner {

Environment process_environment() {
  return [](std::string_view name) { return platform::get_env(name); };
}

bool listing_shows_test_kind() {
  static const bool shown = [] {
    const auto value = process_environment()(setting::kListTestKind);
    return value.has_value() && *value != "0";
  }();
  return shown;
}

}  // namespace runner
