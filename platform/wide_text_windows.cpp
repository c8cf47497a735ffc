/*
 * Converts between UTF-8 and UTF-16 by calling the Windows API twice, first without a buffer to
 * learn the length and then to fill a string of that length. Sizes are passed explicitly, so
 * embedded NULs are kept and no terminator is counted.
 */
#include "platform/wide_text_windows.h"

#include <windows.h>

namespace platform {

std::wstring widen(std::string_view utf8) {
  if (utf8.empty()) return {};
  const int size = static_cast<int>(utf8.size());
  const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), length);
  return wide;
}

namespace {

std::optional<std::string> convert(std::wstring_view utf16, DWORD flags) {
  // Empty input has to leave early: the API fails on a zero size, and its 0 would be taken below
  // for invalid text.
  if (utf16.empty()) return std::string();
  const int size = static_cast<int>(utf16.size());
  const int length = WideCharToMultiByte(CP_UTF8, flags, utf16.data(), size, nullptr, 0, nullptr, nullptr);
  if (length == 0) return std::nullopt;
  std::string narrow(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, flags, utf16.data(), size, narrow.data(), length, nullptr, nullptr);
  return narrow;
}

}  // namespace

std::optional<std::string> narrow(std::wstring_view utf16) {
  return convert(utf16, WC_ERR_INVALID_CHARS);
}

std::string narrow_lossy(std::wstring_view utf16) {
  return convert(utf16, 0).value_or(std::string());
}

}  // namespace platform
