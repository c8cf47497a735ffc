#include "itest/value_text.h"

#include <charconv>
#include <cstdio>

namespace itest::detail {
namespace {

template <class Number>
std::string shortest_text(Number value) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

}  // namespace

std::string quoted_text(std::string_view text, char quote) {
  std::string quoted(1, quote);
  for (const char c : text) {
    switch (c) {
      case '\\': quoted += "\\\\"; break;
      case '\n': quoted += "\\n"; break;
      case '\r': quoted += "\\r"; break;
      case '\t': quoted += "\\t"; break;
      case '\0': quoted += "\\0"; break;
      default:
        if (c == quote) {
          quoted += '\\';
          quoted += c;
        } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\x%02x",
                        static_cast<unsigned>(static_cast<unsigned char>(c)));
          quoted += escape;
        } else {
          quoted += c;  // printable ASCII and the bytes of UTF-8 text
        }
    }
  }
  return quoted + quote;
}

std::string number_text(float value) {
  return shortest_text(value);
}
std::string number_text(double value) {
  return shortest_text(value);
}
std::string number_text(long double value) {
  return shortest_text(value);
}

}  // namespace itest::detail
