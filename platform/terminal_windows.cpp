#include <windows.h>

#include "platform/console_colors.h"
#include "platform/described_terminal.h"
#include "platform/environment.h"

namespace platform {
namespace {

// Colours through the console's text attributes. Writes are unbuffered, so no
// output is pending when an attribute changes and nothing needs flushing.
class ConsoleTerminal final : public Terminal {
 public:
  explicit ConsoleTerminal(OutputStream& out) : out_(out), handle_(GetStdHandle(STD_OUTPUT_HANDLE)) {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr && GetConsoleScreenBufferInfo(handle_, &info)) {
      initial_ = info.wAttributes;
    }
  }

  std::error_code write(std::string_view bytes) override { return out_.write(bytes); }

  // Output that is not a console has no attributes; the calls then fail
  // harmlessly and the text goes out uncoloured.
  std::error_code set_foreground(int palette_index) override {
    SetConsoleTextAttribute(handle_, console_attributes(palette_index, initial_));
    return {};
  }
  std::error_code reset_color() override {
    SetConsoleTextAttribute(handle_, initial_);
    return {};
  }

 private:
  OutputStream& out_;
  HANDLE handle_;
  WORD initial_ = kDefaultConsoleAttributes;
};

}  // namespace

std::unique_ptr<Terminal> open_standard_output_terminal() {
  if (auto described = open_described_terminal(standard_output(), get_env)) return described;
  return std::make_unique<ConsoleTerminal>(standard_output());
}

}  // namespace platform
