#include "runner/reports/report_files.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <utility>

#include "platform/environment.h"
#include "platform/files.h"
#include "runner/core/run_options.h"
#include "runner/core/settings.h"
#include "runner/reports/formatters/factory.h"
#include "runner/reports/formatters/html.h"
#include "runner/reports/formatters/junit_file.h"

namespace runner {
namespace {

enum class FileFormat { Junit, Json, Html };

// The settings that name report files, in the order the files are opened.
struct ReportSetting {
  std::string_view name;
  FileFormat format;
};
constexpr ReportSetting kReportSettings[] = {
    {setting::kJunitFile, FileFormat::Junit},
    {"XML_OUTPUT_FILE", FileFormat::Junit},  // the test engine's (Bazel's) place for it
    {setting::kJsonFile, FileFormat::Json},
    {setting::kHtmlFile, FileFormat::Html},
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

// The JUnit file's testsuite: ITEST_SUITE_NAME, else the program's file name
// without its extension, so that the reports of several programs stay apart.
std::string junit_suite_name(const Environment& env) {
  if (auto name = env(setting::kSuiteName); name && !name->empty()) return *name;
  const auto program = platform::current_executable_path();
  if (!program.ok()) return "test";
  const std::string stem = std::filesystem::path(program.value()).stem().string();
  return stem.empty() ? std::string("test") : stem;
}

std::unique_ptr<ReportFormatter> make_formatter(FileFormat format, platform::OutputStream& out,
                                                bool show_output, const HtmlRunFacts& facts,
                                                const Environment& env) {
  if (format == FileFormat::Json) return make_machine_formatter(OutputFormat::Json, out, show_output);
  if (format == FileFormat::Html) return std::make_unique<HtmlFormatter>(out, show_output, facts);
  return std::make_unique<JunitFileFormatter>(out, show_output, junit_suite_name(env),
                                              system_junit_file_sources());
}

// The text of the error line when two of the files are one, else "".
std::string shared_file(const Environment& env, const std::optional<std::string>& log_path) {
  std::vector<std::pair<std::string, std::string>> taken;  // who names it, the path from the root
  if (log_path && !log_path->empty()) taken.emplace_back("--logfile", platform::absolute_path(*log_path));
  for (const ReportSetting& setting : kReportSettings) {
    const std::optional<std::string> path = env(setting.name);
    if (!path || path->empty()) continue;
    const std::string absolute = platform::absolute_path(*path);
    for (const auto& [owner, other] : taken) {
      if (other == absolute) {
        return std::string(setting.name) + " names the file that " + owner + " also names (\"" + *path +
               "\"); give each report a file of its own";
      }
    }
    taken.emplace_back(setting.name, absolute);
  }
  return {};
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

std::vector<ReportFormatter*> RunReportFiles::formatters() const {
  std::vector<ReportFormatter*> formatters;
  for (const auto& file : files_) formatters.push_back(&file->formatter());
  return formatters;
}

std::string RunReportFiles::finish() {
  for (const auto& file : files_) {
    auto completed = file->complete();
    if (!completed.ok()) {
      std::string message = "cannot move the report file that " + std::string(file->setting()) +
                            " names into place (\"" + file->path() + "\"): " + completed.error().message;
      files_.clear();
      return message;
    }
  }
  return {};
}

RunReportFiles::RunReportFiles(const Environment& env, bool show_output,
                               const std::optional<std::string>& log_path, const HtmlRunFacts& facts) {
  error_ = shared_file(env, log_path);
  if (!error_.empty()) return;
  for (const ReportSetting& setting : kReportSettings) {
    const std::optional<std::string> path = env(setting.name);
    if (!path) continue;
    auto file = path->empty() ? platform::Result<std::unique_ptr<platform::ReplacingFile>>(platform::OsError{
                                    0, platform::ErrorKind::InvalidInput, "the path is empty", ""})
                              : platform::ReplacingFile::create(*path);
    if (!file.ok()) {
      files_.clear();
      error_ = "cannot write the report file that " + std::string(setting.name) + " names (\"" + *path +
               "\"): " + file.error().message;
      return;
    }
    auto formatter = make_formatter(setting.format, file.value()->stream(), show_output, facts, env);
    files_.push_back(
        std::make_unique<ReportFile>(setting.name, std::move(file.value()), std::move(formatter)));
  }
}

std::recursive_timed_mutex& report_writing_mutex() {
  // Never destroyed: a way out may take it while static destructors run.
  static auto* const mutex = new std::recursive_timed_mutex;
  return *mutex;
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
