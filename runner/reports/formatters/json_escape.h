// JSON string values for the machine-readable event stream.
#pragma once

#include <string>
#include <string_view>

namespace runner {

// Appends `text` as a JSON string: in double quotes, with every control
// character, the quote, the backslash and DEL escaped (hex digits in lower
// case). Everything else, "/" and non-ASCII included, is copied unchanged.
// The text is read as UTF-8 first, each invalid sequence becoming U+FFFD, so
// the line stays valid UTF-8 whatever bytes a test printed.
void append_json_string(std::string& out, std::string_view text);

}  // namespace runner
