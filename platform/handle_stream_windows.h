// An unbuffered output stream over a Windows file, pipe or console handle.
#pragma once

#include <windows.h>

#include "platform/output_stream.h"

namespace platform {

// Writes all of `bytes` to a file or pipe handle.
std::error_code write_all_to_handle(HANDLE handle, std::string_view bytes);

class HandleOutputStream final : public OutputStream {
 public:
  // Closes `handle` on destruction when `owned`. A console gets its text as
  // UTF-16, so that it shows every character whatever its code page.
  HandleOutputStream(HANDLE handle, bool owned);
  ~HandleOutputStream() override;
  HandleOutputStream(const HandleOutputStream&) = delete;
  HandleOutputStream& operator=(const HandleOutputStream&) = delete;

  std::error_code write(std::string_view bytes) override;

 private:
  std::error_code write_to_console(std::string_view bytes);

  HANDLE handle_;
  bool owned_;
  bool console_;
};

}  // namespace platform
