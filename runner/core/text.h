// Text helpers shared by the reports and the suite.
#pragma once

#include <string>
#include <string_view>

namespace runner {

// Decodes bytes as UTF-8, replacing each maximal invalid subpart with U+FFFD.
std::string decode_utf8_lossy(std::string_view bytes);

// Appends a code point (at most U+10FFFF) as UTF-8.
void append_utf8(std::string& out, char32_t code);

// The shortest decimal that reads back as the same double, in positional
// notation without exponent and without a decimal point for whole numbers.
std::string shortest_decimal(double value);

// A source file's path as reports show it: with backslashes on Windows,
// unchanged elsewhere.
std::string displayed_source_path(std::string_view file);

}  // namespace runner
