#include "runner/reports/log_file.h"

#include <map>
#include <mutex>

#include "platform/files.h"

namespace runner {

namespace {

// The system's messages, followed by the file they concern.
class LogFileErrors : public std::error_category {
 public:
  explicit LogFileErrors(std::string path) : path_(std::move(path)) {}
  const char* name() const noexcept override { return "log file"; }
  std::string message(int code) const override {
    return std::system_category().message(code) + " (log file \"" + path_ + "\")";
  }

 private:
  std::string path_;
};

// One category per path, kept for the life of the process: an error may be reported after the
// log file is gone.
const std::error_category& errors_of(const std::string& path) {
  static std::mutex mutex;
  static auto* const categories = new std::map<std::string, LogFileErrors>;
  std::lock_guard lock(mutex);
  return categories->try_emplace(path, path).first->second;
}

}  // namespace

IoError log_file_error(int os_code, const std::string& path) {
  return {os_code, errors_of(path)};
}

platform::Result<std::unique_ptr<LogFile>> LogFile::create(const std::string& path) {
  auto stream = platform::open_output_file(path);
  if (!stream.ok()) return stream.error();
  return std::make_unique<LogFile>(std::move(stream.value()), path);
}

}  // namespace runner
