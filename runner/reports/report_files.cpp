#include "runner/reports/report_files.h"

#include <algorithm>
#include <mutex>

#include "runner/core/run_options.h"
#include "runner/reports/formatters/factory.h"

namespace runner {
namespace {

// The settings that name report files, in the order the files are opened.
struct ReportSetting {
  std::string_view name;
  OutputFormat format;
};
constexpr ReportSetting kReportSettings[] = {
    {"ITEST_JUNIT_FILE", OutputFormat::Junit},
    {"XML_OUTPUT_FILE", OutputFormat::Junit},  // the test engine's (Bazel's) place for it
    {"ITEST_JSON_FILE", OutputFormat::Json},
};

// Every report file not yet completed, for complete_open_report_files().
std::mutex& registry_mutex() {
  static std::mutex mutex;
  return mutex;
}

std::vector<ReportFile*>& open_files() {
  static std::vector<ReportFile*> files;
  return files;
}

}  // namespace

ReportFile::ReportFile(std::string_view setting, std::unique_ptr<platform::ReplacingFile> file,
                       std::unique_ptr<ReportFormatter> formatter)
    : setting_(setting), file_(std::move(file)), formatter_(std::move(formatter)) {
  std::lock_guard lock(registry_mutex());
  open_files().push_back(this);
}

ReportFile::~ReportFile() {
  std::lock_guard lock(registry_mutex());
  std::erase(open_files(), this);
}

platform::Result<platform::Done> ReportFile::complete() {
  std::lock_guard lock(registry_mutex());
  return complete_locked();
}

platform::Result<platform::Done> ReportFile::complete_locked() {
  if (!open_) return platform::Done{};
  open_ = false;
  std::erase(open_files(), this);
  return file_->complete();
}

std::vector<ReportFormatter*> OpenedReportFiles::formatters() const {
  std::vector<ReportFormatter*> formatters;
  for (const auto& file : files) formatters.push_back(&file->formatter());
  return formatters;
}

std::string OpenedReportFiles::complete_all() {
  for (const auto& file : files) {
    auto completed = file->complete();
    if (!completed.ok()) {
      std::string message = "cannot move the report file that " + std::string(file->setting()) +
                            " names into place (\"" + file->path() + "\"): " + completed.error().message;
      files.clear();
      return message;
    }
  }
  return {};
}

OpenedReportFiles open_report_files(const Environment& env, bool show_output) {
  OpenedReportFiles opened;
  for (const ReportSetting& setting : kReportSettings) {
    const std::optional<std::string> path = env(setting.name);
    if (!path) continue;
    auto file = path->empty() ? platform::Result<std::unique_ptr<platform::ReplacingFile>>(platform::OsError{
                                    0, platform::ErrorKind::InvalidInput, "the path is empty", ""})
                              : platform::ReplacingFile::create(*path);
    if (!file.ok()) {
      opened.files.clear();
      opened.error = "cannot write the report file that " + std::string(setting.name) + " names (\"" + *path +
                     "\"): " + file.error().message;
      return opened;
    }
    auto formatter = make_machine_formatter(setting.format, file.value()->stream(), show_output);
    opened.files.push_back(
        std::make_unique<ReportFile>(setting.name, std::move(file.value()), std::move(formatter)));
  }
  return opened;
}

void complete_open_report_files(const std::function<void(ReportFormatter&)>& close_document) {
  std::unique_lock lock(registry_mutex(), std::try_to_lock);
  if (!lock.owns_lock()) return;
  // complete_locked() takes each file off the list.
  while (!open_files().empty()) {
    ReportFile* file = open_files().front();
    close_document(file->formatter());
    (void)file->complete_locked();
  }
}

}  // namespace runner
