/*
 * Turns colour requests into the strings a terminal description holds: a capability is looked up
 * by name, expanded with its parameters, stripped of padding and written to the stream. A
 * capability that is absent or cannot be expanded counts as success with nothing written, so the
 * errors callers see come from the stream.
 */
#include "platform/described_terminal.h"

#include <array>

#include "platform/terminfo_params.h"

namespace platform {

std::error_code DescribedTerminal::set_foreground(int palette_index) {
  const std::string* setaf = description_.string("setaf");
  const auto colors = description_.number("colors");
  // With 8 colours, index 7 passes and index 8 is refused, since indexes start at 0.
  if (setaf == nullptr || description_.string("setab") == nullptr || !colors || palette_index < 0 ||
      *colors <= palette_index) {
    return {};
  }
  const std::array<int, 1> params{palette_index};
  return send(*setaf, params);
}

std::error_code DescribedTerminal::reset_color() {
  for (const char* name : {"sgr0", "sgr", "op"}) {
    if (const std::string* capability = description_.string(name)) return send(*capability, {});
  }
  return {};
}

std::error_code DescribedTerminal::send(const std::string& capability, std::span<const int> params) {
  // A string the expander cannot read is left out rather than sent garbled.
  const auto expanded = expand_parameterized(capability, params);
  if (!expanded) return {};
  return out_.write(without_padding(*expanded));
}

TerminalDescription builtin_ansi_description() {
  TerminalDescription description;
  description.numbers.emplace("colors", 8);
  // "%p1%d" prints the first parameter in decimal, so index 1 becomes "\x1b[31m".
  description.strings.emplace("setaf", "\x1b[3%p1%dm");
  description.strings.emplace("setab", "\x1b[4%p1%dm");
  description.strings.emplace("sgr0", "\x1b[0m");
  return description;
}

std::unique_ptr<Terminal> open_described_terminal(OutputStream& out, const EnvLookup& env) {
  const auto term = env("TERM");
  // Without TERM the result is null even under mintty, because MSYSCON is consulted only further
  // down.
  if (!term) return nullptr;
  if (auto description = find_terminal_description(*term, env)) {
    return std::make_unique<DescribedTerminal>(out, std::move(*description));
  }
  if (env("MSYSCON") == "mintty.exe")
    return std::make_unique<DescribedTerminal>(out, builtin_ansi_description());
  return nullptr;
}

}  // namespace platform
