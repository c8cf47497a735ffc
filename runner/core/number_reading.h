// Reads the unsigned decimal numbers that options and settings carry.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

namespace runner {

struct NumberReading {
  std::optional<std::uint64_t> value;
  std::string_view reason;  // why there is no value; empty when there is one
};

inline constexpr std::string_view kEmptyNumber = "cannot parse integer from empty string";
inline constexpr std::string_view kInvalidDigit = "invalid digit found in string";
inline constexpr std::string_view kNumberTooLarge = "number too large to fit in target type";

// An unsigned decimal number no larger than `max`: one optional leading "+",
// then digits only. No spaces are allowed anywhere. The text is read left to
// right and the first problem met is the reason given.
NumberReading read_unsigned(std::string_view text,
                            std::uint64_t max = std::numeric_limits<std::uint64_t>::max());

}  // namespace runner
