// An unbuffered output stream over a POSIX file descriptor.
#pragma once

#include "platform/output_stream.h"

namespace platform {

class FdOutputStream final : public OutputStream {
 public:
  // Closes `fd` on destruction when `owned`.
  FdOutputStream(int fd, bool owned) : fd_(fd), owned_(owned) {}
  ~FdOutputStream() override;
  FdOutputStream(const FdOutputStream&) = delete;
  FdOutputStream& operator=(const FdOutputStream&) = delete;

  std::error_code write(std::string_view bytes) override;

 private:
  int fd_;
  bool owned_;
};

}  // namespace platform
