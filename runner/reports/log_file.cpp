#include "runner/reports/log_file.h"

#include "platform/files.h"

namespace runner {

platform::Result<std::unique_ptr<LogFile>> LogFile::create(const std::string& path) {
  auto stream = platform::open_output_file(path);
  if (!stream.ok()) return stream.error();
  return std::make_unique<LogFile>(std::move(stream.value()));
}

}  // namespace runner
