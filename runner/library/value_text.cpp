/*
 * Builds the text of floating-point numbers and of brace-enclosed field lists.
 */
#include "itest/value_text.h"

#include <charconv>

namespace itest::detail {
namespace {

// The shortest digits that read back as the same Number, so 0.1f gives 0.1; widened to double it
// would give 0.10000000149011612.
template <class Number>
std::string shortest_text(Number value) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  // to_chars writes no terminating NUL, so the end comes from result.ptr.
  return std::string(buffer, result.ptr);
}

}  // namespace

std::string number_text(float value) {
  return shortest_text(value);
}
std::string number_text(double value) {
  return shortest_text(value);
}
std::string number_text(long double value) {
  return shortest_text(value);
}

std::string fields_text(std::initializer_list<std::string> fields) {
  std::string text = "{";
  bool first = true;
  for (const std::string& field : fields) {
    if (!first) text += ", ";
    first = false;
    text += field;
  }
  return text + "}";
}

}  // namespace itest::detail
