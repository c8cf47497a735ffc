// The file named by --logfile: created (or emptied) when a run or listing
// starts, one plain line per result or listed entry, never coloured.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/os_error.h"
#include "platform/output_stream.h"
#include "runner/core/events.h"

namespace runner {

// An error of the log file at `path`: the system's error, with a message that names the file,
// e.g. "No space left on device (log file \"/dev/full\")".
IoError log_file_error(int os_code, const std::string& path);

class LogFile {
 public:
  static platform::Result<std::unique_ptr<LogFile>> create(const std::string& path);
  LogFile(std::unique_ptr<platform::OutputStream> stream, std::string path)
      : stream_(std::move(stream)), path_(std::move(path)) {}
  IoError write_line(std::string_view line_with_newline) {
    const IoError error = stream_->write(line_with_newline);
    return error ? log_file_error(error.value(), path_) : error;
  }

 private:
  std::unique_ptr<platform::OutputStream> stream_;
  std::string path_;
};

}  // namespace runner
