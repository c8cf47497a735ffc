/*
 * Writes a text between setting a foreground colour and resetting it, or bare when colour is off.
 */
#include "runner/reports/formatters/console_writer.h"

namespace runner {

IoError ConsoleWriter::colored(std::string_view text, Color color) {
  if (use_color_) {
    if (auto error = out_.set_foreground(static_cast<int>(color))) return error;
  }
  if (auto error = out_.write(text)) return error;
  if (use_color_) return out_.reset_color();
  return {};
}

}  // namespace runner
