// The one wording of a setting whose value cannot be used, and how a reader refuses it.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "itest/panic.h"

namespace runner {

// "the setting NAME has the value `VALUE`; it should be WANTED"
inline std::string bad_setting_message(std::string_view name, std::string_view value,
                                       std::string_view wanted) {
  return "the setting " + std::string(name) + " has the value `" + std::string(value) + "`; it should be " +
         std::string(wanted);
}

// Raised by a reader of a setting that cannot use its value: the program ends with the message as
// its one `error:` line and status 101 before any test runs. A panic, for the callers that read a
// setting inside a test.
class SettingRefused : public itest::Panic {
 public:
  explicit SettingRefused(std::string message)
      : Panic(std::move(message), itest::SourceLocation::current(), WithoutContext{}) {}
};

[[noreturn]] inline void refuse_setting(std::string message) {
  throw SettingRefused(std::move(message));
}

}  // namespace runner
