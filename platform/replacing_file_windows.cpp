/*
 * Implements the file operations behind ReplacingFile with Win32 calls on widened paths, wrapping
 * opened handles in output streams.
 */
#include <windows.h>

#include "platform/handle_stream_windows.h"
#include "platform/replacing_file.h"
#include "platform/wide_text_windows.h"

namespace platform {

Result<Done> replace_file(const std::string& from, const std::string& to) {
  // Without MOVEFILE_COPY_ALLOWED a move to another volume fails instead of becoming a copy; the
  // temporary file lies in the target's folder.
  if (!MoveFileExW(widen(from).c_str(), widen(to).c_str(), MOVEFILE_REPLACE_EXISTING)) {
    return last_os_error(to);
  }
  return Done{};
}

Result<std::unique_ptr<OutputStream>> create_new_file(const std::string& path) {
  // FILE_SHARE_DELETE lets the file be removed by path while this handle is still open, as
  // discard_unfinished_files() may need.
  HANDLE file =
      CreateFileW(widen(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return last_os_error(path);
  return std::unique_ptr<OutputStream>(std::make_unique<HandleOutputStream>(file, true));
}

bool written_in_place(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(widen(path).c_str());
  // INVALID_FILE_ATTRIBUTES has every bit set, so without the first test a missing path would pass
  // as a device.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DEVICE) != 0;
}

Result<std::unique_ptr<OutputStream>> open_for_appending(const std::string& path) {
  HANDLE file = CreateFileW(widen(path).c_str(), FILE_APPEND_DATA,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return last_os_error(path);
  return std::unique_ptr<OutputStream>(std::make_unique<HandleOutputStream>(file, true));
}

}  // namespace platform
