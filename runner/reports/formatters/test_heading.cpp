/*
 * Builds the start of a console line from a test's name, padded if it is a measured benchmark, and
 * the mode it runs in.
 */
#include "runner/reports/formatters/test_heading.h"

namespace runner {

std::string NamePadding::shown_name(const TestDescriptor& test) const {
  std::string name(test.name);
  // The size check also protects the subtraction: with unsigned sizes, a name longer than the
  // width would wrap to a huge padding.
  if (pads(test) && name.size() < name_width) name.append(name_width - name.size(), ' ');
  return name;
}

std::string_view mode_text(const TestDescriptor& test) {
  // The order decides when several apply: ignored hides every mode, and an expected panic wins
  // over the compile modes.
  if (test.ignore) return {};
  if (test.panic_expectation.kind != PanicExpectation::Kind::NoPanic) return "should panic";
  if (test.expects_compile_failure) return "compile fail";
  if (test.compile_only) return "compile";
  return {};
}

std::string test_heading(const TestDescriptor& test, const NamePadding& padding) {
  std::string heading = "test " + padding.shown_name(test);
  const auto mode = mode_text(test);
  if (!mode.empty()) {
    heading += " - ";
    heading += mode;
  }
  heading += " ... ";
  return heading;
}

}  // namespace runner
