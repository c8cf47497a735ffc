#include <windows.h>

#include "platform/files.h"
#include "platform/files_detail.h"
#include "platform/handle_stream_windows.h"
#include "platform/wide_text_windows.h"

namespace platform {

namespace detail {

Result<Done> make_directory(const std::string& path, bool /*owner_only: the profile's Temp is private*/) {
  if (!CreateDirectoryW(widen(path).c_str(), nullptr)) return last_os_error(path);
  return Done{};
}

bool is_directory(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(widen(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool existing_file_identity(const std::string& path, FileIdentity& identity) {
  // No access asked for: only the file's information is read. Folders open with backup semantics.
  HANDLE file = CreateFileW(widen(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION information;
  const bool read = GetFileInformationByHandle(file, &information) != 0;
  CloseHandle(file);
  if (!read) return false;
  identity.device = information.dwVolumeSerialNumber;
  identity.number = (std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow;
  return true;
}

std::string compared_name(const std::string& name) {
  std::wstring wide = widen(name);
  CharUpperBuffW(wide.data(), static_cast<DWORD>(wide.size()));
  return narrow_lossy(wide);
}

}  // namespace detail

namespace {

Result<HANDLE> open_for_writing(const std::string& path) {
  HANDLE file =
      CreateFileW(widen(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return last_os_error(path);
  return file;
}

// Runs `remove` (DeleteFileW or RemoveDirectoryW of `path`) until it succeeds or the entry is gone,
// retrying for about a second while another handle holds the entry: a process ended just now
// closes its files a moment later, and a second removal of the same tree (a way out's and a
// worker's) may still be listing a folder, which makes removing it a sharing violation.
void remove_entry(const std::wstring& path, BOOL(WINAPI* remove)(LPCWSTR)) {
  for (int attempt = 0; attempt < 40; ++attempt) {
    if (remove(path.c_str())) return;
    const DWORD error = GetLastError();
    if (error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED && error != ERROR_DIR_NOT_EMPTY)
      return;
    Sleep(25);
  }
}

// Deletes files and folders below and at `path`; read-only ones too, which
// DeleteFileW and RemoveDirectoryW refuse. Links are removed, not followed.
void remove_recursively(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  if (attributes & FILE_ATTRIBUTE_READONLY)
    SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    remove_entry(path, DeleteFileW);
    return;
  }
  if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileW((path + L"\\*").c_str(), &entry);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        const std::wstring_view name = entry.cFileName;
        if (name != L"." && name != L"..") remove_recursively(path + L"\\" + entry.cFileName);
      } while (FindNextFileW(search, &entry));
      FindClose(search);
    }
  }
  remove_entry(path, RemoveDirectoryW);
}

}  // namespace

// Written through at once, even after an interruption began, unlike a stream: a writer held
// there would keep the file open, and an open file that is deleted stays until it is closed,
// with the folder that holds it, so that a way out could not remove a temporary folder.
Result<Done> write_file(const std::string& path, std::string_view bytes) {
  Result<HANDLE> file = open_for_writing(path);
  if (!file.ok()) return file.error();
  const std::error_code written = write_all_to_handle(file.value(), bytes);
  CloseHandle(file.value());
  if (written) return os_error_from_code(written.value(), path);
  return Done{};
}

bool path_exists(const std::string& path) {
  return GetFileAttributesW(widen(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool is_regular_file(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(widen(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
}

void remove_tree(const std::string& path) {
  remove_recursively(widen(path));
}

Result<std::unique_ptr<OutputStream>> open_output_file(const std::string& path) {
  Result<HANDLE> file = open_for_writing(path);
  if (!file.ok()) return file.error();
  return std::unique_ptr<OutputStream>(std::make_unique<HandleOutputStream>(file.value(), true));
}

}  // namespace platform
