#include "runner/reports/formatters/html_json_writer.h"

namespace runner {

// Keeps a JSON string inert inside a script element: no byte of it can end
// the element or be read as markup, and no line separator breaks older
// parsers. Only the text just appended from `from` on is rewritten, and only
// when it holds such a character (most names and outputs do not).
void make_inert_from(std::string& out, std::size_t from) {
  if (out.find_first_of("<>&\xE2", from) == std::string::npos) return;
  std::string tail;
  for (std::size_t i = from; i < out.size(); ++i) {
    const char c = out[i];
    if (c == '<') {
      tail += "\\u003c";
    } else if (c == '>') {
      tail += "\\u003e";
    } else if (c == '&') {
      tail += "\\u0026";
    } else if (c == '\xE2' && i + 2 < out.size() && out[i + 1] == '\x80' &&
               (out[i + 2] == '\xA8' || out[i + 2] == '\xA9')) {
      tail += out[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
      i += 2;
    } else {
      tail += c;
    }
  }
  out.replace(from, std::string::npos, tail);
}

}  // namespace runner
