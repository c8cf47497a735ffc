/*
 * Sends bytes to a Windows handle by one of two routes, picked once at construction. A console
 * gets widened text through WriteConsoleW, other handles the raw bytes through WriteFile. Both
 * routes loop over partial writes and stop at the first error, when earlier chunks may already be
 * out.
 */
#include "platform/handle_stream_windows.h"

#include "platform/cleanup_detail.h"
#include "platform/wide_text_windows.h"

namespace platform {

namespace {

// Call directly after the failure, before another API call replaces the code.
std::error_code last_error_code() {
  return {static_cast<int>(GetLastError()), std::system_category()};
}

// Fits a DWORD; 5 GiB cast directly would become 1 GiB.
constexpr std::size_t kMaxChunk = 1u << 30;

}  // namespace

std::error_code write_all_to_handle(HANDLE handle, std::string_view bytes) {
  while (!bytes.empty()) {
    const DWORD chunk = static_cast<DWORD>(bytes.size() < kMaxChunk ? bytes.size() : kMaxChunk);
    DWORD written = 0;
    if (!WriteFile(handle, bytes.data(), chunk, &written, nullptr)) return last_error_code();
    // Success without progress would otherwise loop forever.
    if (written == 0) return std::make_error_code(std::errc::io_error);
    bytes.remove_prefix(written);
  }
  return {};
}

HandleOutputStream::HandleOutputStream(HANDLE handle, bool owned) : handle_(handle), owned_(owned) {
  DWORD mode = 0;
  // GetConsoleMode fails for files and pipes.
  console_ = GetConsoleMode(handle, &mode) != 0;
}

HandleOutputStream::~HandleOutputStream() {
  if (owned_) CloseHandle(handle_);
}

std::error_code HandleOutputStream::write(std::string_view bytes) {
  detail::wait_if_interrupted();
  if (console_) return write_to_console(bytes);
  return write_all_to_handle(handle_, bytes);
}

std::error_code HandleOutputStream::write_to_console(std::string_view bytes) {
  const std::wstring text = widen(bytes);
  std::wstring_view rest = text;
  while (!rest.empty()) {
    const DWORD chunk = static_cast<DWORD>(rest.size() < kMaxChunk ? rest.size() : kMaxChunk);
    // Counts UTF-16 units, not bytes.
    DWORD written = 0;
    if (!WriteConsoleW(handle_, rest.data(), chunk, &written, nullptr)) return last_error_code();
    if (written == 0) return std::make_error_code(std::errc::io_error);
    rest.remove_prefix(written);
  }
  return {};
}

}  // namespace platform
