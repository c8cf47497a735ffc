#include <string>
#include <string_view>

#include "itest/checks.h"
#include "runner/core/panic.h"

namespace itest::detail {

std::string failure_heading(std::string_view what, std::string_view note) {
  std::string heading = "check failed: ";
  heading += what;
  if (!note.empty()) {
    heading += ": ";
    heading += note;
  }
  return heading;
}

std::string current_exception_description() {
  const runner::PanicPayload payload = runner::current_panic_payload();
  // Appended piece by piece: GCC 12 at -O3 raises a false -Wrestrict on
  // "literal" + std::string&& (its bug 105651), which breaks -Werror builds.
  std::string description = "`";
  description += runner::current_exception_type_name();
  description += "`";
  if (payload.is_text) description += " (" + payload.text + ")";
  return description;
}

}  // namespace itest::detail
