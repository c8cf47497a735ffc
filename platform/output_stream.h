// Byte streams the reports write to. Every write reports its error so that a
// full disk or a closed pipe ends the run cleanly instead of going unnoticed.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace platform {

class OutputStream {
 public:
  virtual ~OutputStream() = default;
  // Writes all of `bytes` (retrying partial writes) or returns the error.
  virtual std::error_code write(std::string_view bytes) = 0;
};

// Standard output with optional foreground colours. Writes go straight to the
// file descriptor or handle: nothing waits in a buffer.
class Terminal : public OutputStream {
 public:
  // Sets the foreground to an index of the eight-colour palette.
  virtual std::error_code set_foreground(int palette_index) = 0;
  virtual std::error_code reset_color() = 0;
};

// The process's real standard output / standard error, unbuffered.
OutputStream& standard_output();
OutputStream& standard_error();

// True when standard output is an interactive terminal (a console on Windows).
bool standard_output_is_terminal();

// The width in columns of the terminal (console) that standard error is, or
// nothing when it is none.
std::optional<std::size_t> standard_error_terminal_width();

// The terminal object over standard output: colours through the terminal
// description named by TERM, the built-in ANSI description for mintty, or the
// Windows console attributes. Without any of them, colour calls do nothing.
std::unique_ptr<Terminal> open_standard_output_terminal();

// An in-memory stream, for tests and for building text before one write.
class StringStream final : public Terminal {
 public:
  std::error_code write(std::string_view bytes) override {
    text_.append(bytes);
    return {};
  }
  // Colour changes are recorded as "<c{N}>" and "<reset>" markers.
  std::error_code set_foreground(int palette_index) override {
    text_ += "<c" + std::to_string(palette_index) + ">";
    return {};
  }
  std::error_code reset_color() override {
    text_ += "<reset>";
    return {};
  }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

}  // namespace platform
