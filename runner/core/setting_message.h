// The one wording of a setting whose value cannot be used.
#pragma once

#include <string>
#include <string_view>

namespace runner {

// "the setting NAME has the value `VALUE`; it should be WANTED"
inline std::string bad_setting_message(std::string_view name, std::string_view value,
                                       std::string_view wanted) {
  return "the setting " + std::string(name) + " has the value `" + std::string(value) + "`; it should be " +
         std::string(wanted);
}

}  // namespace runner
