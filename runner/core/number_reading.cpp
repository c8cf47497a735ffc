#include "runner/core/number_reading.h"

namespace runner {

NumberReading read_unsigned(std::string_view text, std::uint64_t max) {
  if (text.empty()) return {std::nullopt, kEmptyNumber};
  if (text.front() == '+') text.remove_prefix(1);
  // A sign alone has no digits at all, which counts as a bad digit rather than
  // as an empty text.
  if (text.empty()) return {std::nullopt, kInvalidDigit};
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return {std::nullopt, kInvalidDigit};
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (value > max / 10 || digit > max - value * 10) return {std::nullopt, kNumberTooLarge};
    value = value * 10 + digit;
  }
  return {value, {}};
}

}  // namespace runner
