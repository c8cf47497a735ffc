// Conversions between the UTF-8 used everywhere in this program and the
// UTF-16 of the Windows API.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Invalid UTF-8 becomes U+FFFD.
std::wstring widen(std::string_view utf8);
// Nothing when `utf16` holds an unpaired surrogate.
std::optional<std::string> narrow(std::wstring_view utf16);
// Unpaired surrogates become U+FFFD.
std::string narrow_lossy(std::wstring_view utf16);

}  // namespace platform
