// Expansion of the parameterized strings of terminal descriptions (such as
// "setaf", whose parameter is the colour), the stack language terminfo uses.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace platform {

// Expands `capability` with up to nine numeric parameters (missing ones are
// 0). Supported: %% %c %s %d %o %x %X with flags, width and precision,
// %p1-%p9, %P and %g variables, %'c' and %{n} constants, %l, %i,
// arithmetic %+ %- %* %/ %m, bitwise %& %| %^ %~, logic %= %< %> %A %O %!,
// and conditionals %? %t %e %;. Nothing when the string is malformed.
std::optional<std::string> expand_parameterized(std::string_view capability, std::span<const int> params);

// Removes the padding specifications ("$<5>", "$<2*/>") that delay output on
// slow terminals; a terminal emulator needs no delays.
std::string without_padding(std::string_view capability);

}  // namespace platform
