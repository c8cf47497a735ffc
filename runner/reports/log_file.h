// The file named by --logfile: created (or emptied) when a run or listing
// starts, one plain line per result or listed entry, never coloured.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/os_error.h"
#include "platform/output_stream.h"
#include "runner/reports/events.h"

namespace runner {

class LogFile {
 public:
  static platform::Result<std::unique_ptr<LogFile>> create(const std::string& path);
  explicit LogFile(std::unique_ptr<platform::OutputStream> stream) : stream_(std::move(stream)) {}
  IoError write_line(std::string_view line_with_newline) { return stream_->write(line_with_newline); }

 private:
  std::unique_ptr<platform::OutputStream> stream_;
};

}  // namespace runner
