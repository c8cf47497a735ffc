/*
 * Builds JSON string values by checking the encoding first and escaping byte by byte afterwards,
 * so the escaping loop sees only valid UTF-8.
 */
#include "runner/reports/formatters/json_escape.h"

#include "platform/utf8.h"
#include "runner/core/text.h"

namespace runner {
namespace {

void append_escaped(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  for (const char c : text) {
    // Where char is signed, bytes of non-ASCII characters are negative and would pass the control
    // test below.
    const auto u = static_cast<unsigned char>(c);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        if (u < 0x20 || u == 0x7F) {
          out += "\\u00";
          out += kHex[u >> 4];
          out += kHex[u & 0xF];
        } else {
          out += c;
        }
    }
  }
}

}  // namespace

void append_json_string(std::string& out, std::string_view text) {
  out += '"';
  if (platform::is_valid_utf8(text)) {
    append_escaped(out, text);
  } else {
    append_escaped(out, decode_utf8_lossy(text));
  }
  out += '"';
}

}  // namespace runner
