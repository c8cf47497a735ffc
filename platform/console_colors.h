// Windows console text attributes for the eight-colour palette.
#pragma once

#include <cstdint>

namespace platform {

// The attribute word for a palette foreground (red 1 -> 4, green 2 -> 2,
// yellow 3 -> 6, cyan 6 -> 3; indexes 8-15 add intensity) that keeps the
// background bits of `current`.
constexpr std::uint16_t console_attributes(int palette_index, std::uint16_t current) {
  // The palette orders its bits red, green, blue; the console blue, green, red.
  const int bits = ((palette_index & 1) ? 4 : 0) | (palette_index & 2) | ((palette_index & 4) ? 1 : 0) |
                   ((palette_index & 8) ? 8 : 0);
  return static_cast<std::uint16_t>((current & 0xF0) | bits);
}

// White on black, when the console's attributes cannot be read.
inline constexpr std::uint16_t kDefaultConsoleAttributes = 0x07;

}  // namespace platform
