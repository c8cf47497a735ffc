/*
 * Settles the colour choice as yes or no; the capture and terminal facts matter for Auto alone.
 */
#include "runner/reports/formatters/use_color.h"

namespace runner {

bool decide_use_color(ColorChoice choice, bool no_capture, bool stdout_is_terminal) {
  switch (choice) {
    case ColorChoice::Always: return true;
    case ColorChoice::Never: return false;
    case ColorChoice::Auto: return !no_capture && stdout_is_terminal;
  }
  return false;
}

}  // namespace runner
