/*
 * Turns raw bytes, code points, numbers and paths into the text that reports show. The functions
 * keep no state and return or append to strings the caller owns, so they can be called in any
 * order. Decoding and quoting handle text byte by byte or sequence by sequence, and quoting leaves
 * UTF-8 bytes as they are.
 */
#include "runner/core/text.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "itest/value_text.h"
#include "platform/utf8.h"

namespace runner {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

}  // namespace

std::string decode_utf8_lossy(std::string_view bytes) {
  std::string out;
  // A capacity hint only: one invalid byte grows into the three bytes of the replacement, so the
  // result can outgrow it.
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    // A positive length covers a valid sequence, a negative one the invalid bytes to skip. The
    // loop moves on by its magnitude, so a zero would never end it.
    const int n = platform::utf8_sequence_length(bytes, i);
    if (n > 0) {
      out.append(bytes.substr(i, static_cast<std::size_t>(n)));
      i += static_cast<std::size_t>(n);
    } else {
      out.append(kReplacement);
      i += static_cast<std::size_t>(-n);
    }
  }
  return out;
}

void append_utf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    // U+20AC takes this branch: 0xE0 | 2, 0x80 | 0x02 and 0x80 | 0x2C give E2 82 AC.
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

std::string shortest_decimal(double value) {
  char buffer[400];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  // Every finite double fits; anything else gets the shortest form, which always does.
  if (result.ec != std::errc()) result = std::to_chars(buffer, buffer + sizeof buffer, value);
  // to_chars writes no terminating zero, so the end pointer sets the length.
  return std::string(buffer, result.ptr);
}

std::string displayed_source_path(std::string_view file) {
  std::string path(file);
#ifdef _WIN32
  std::replace(path.begin(), path.end(), '/', '\\');
#endif
  return path;
}

}  // namespace runner

namespace itest::detail {

// One escaping rule for every quoted text the runner shows: the values of failing checks and
// the texts of panic and death expectations.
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
        // Only the quote in use is escaped; with '"' as the quote, an apostrophe passes unchanged.
        if (c == quote) {
          quoted += '\\';
          // The cast matters where char is signed: bytes from 0x80 up would be negative and be
          // escaped as control characters.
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

}  // namespace itest::detail
