// A terminal whose colours come from a terminal description (terminfo, or the
// built-in ANSI one for mintty).
#pragma once

#include <memory>
#include <span>

#include "platform/output_stream.h"
#include "platform/terminfo.h"

namespace platform {

class DescribedTerminal final : public Terminal {
 public:
  DescribedTerminal(OutputStream& out, TerminalDescription description)
      : out_(out), description_(std::move(description)) {}

  std::error_code write(std::string_view bytes) override { return out_.write(bytes); }
  // Sends "setaf" for the colour, but only when the description has both
  // foreground and background colours and at least palette_index + 1 colours.
  std::error_code set_foreground(int palette_index) override;
  // Sends the first of "sgr0", "sgr" (all attributes off) and "op" present.
  std::error_code reset_color() override;

 private:
  std::error_code send(const std::string& capability, std::span<const int> params);

  OutputStream& out_;
  TerminalDescription description_;
};

// Eight colours through ANSI escape sequences, for mintty, whose TERM names a
// description that Windows programs usually cannot find.
TerminalDescription builtin_ansi_description();

// The terminal described by TERM, or the built-in ANSI description when TERM
// has no description and MSYSCON is "mintty.exe"; null otherwise.
std::unique_ptr<Terminal> open_described_terminal(OutputStream& out, const EnvLookup& env);

// A terminal without colours: colour calls do nothing.
class PlainTerminal final : public Terminal {
 public:
  explicit PlainTerminal(OutputStream& out) : out_(out) {}
  std::error_code write(std::string_view bytes) override { return out_.write(bytes); }
  std::error_code set_foreground(int) override { return {}; }
  std::error_code reset_color() override { return {}; }

 private:
  OutputStream& out_;
};

}  // namespace platform
