/*
 * Opens the report files that the environment names, gives each a formatter that writes to its
 * stream, and moves them into place at the end of the run. Every ReportFile sits in a process-wide
 * list from its construction until it is completed or destroyed. The normal end goes through
 * RunReportFiles::finish(), a dying process through complete_open_report_files(); both reach
 * complete_locked() under the registry mutex, so a file is completed by one of them only.
 */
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
#include "runner/reports/report_file_paths.h"

namespace runner {
namespace {

enum class FileFormat { Junit, Json, Html };

FileFormat format_of(std::string_view name) {
  if (name == setting::kJsonFile) return FileFormat::Json;
  if (name == setting::kHtmlFile) return FileFormat::Html;
  // Both ITEST_JUNIT_FILE and XML_OUTPUT_FILE end here. A new setting in kReportFileSettings needs
  // its own line above unless it is a JUnit document too.
  return FileFormat::Junit;
}

// Every report file not yet completed, for complete_open_report_files().
std::mutex& registry_mutex() {
  static std::mutex mutex;
  return mutex;
}

// Read or change the list only while holding registry_mutex(). The pointers do not own the files.
std::vector<ReportFile*>& open_files() {
  static std::vector<ReportFile*> files;
  return files;
}

// The JUnit file's testsuite: ITEST_SUITE_NAME, else the program's file name
// without its extension, so that the reports of several programs stay apart.
std::string junit_suite_name(const Environment& env) {
  // An empty name counts as unset. For a program at bin/unit_tests.exe the suite is then
  // "unit_tests".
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

std::string write_error_message(const ReportFile& file, std::error_code error) {
  return "cannot write the report file that " + std::string(file.setting()) + " names (\"" + file.path() +
         "\"): " + platform::os_error_from_code(error.value()).message + "; what was there is left as it was";
}

}  // namespace

// The list keeps this object's address, so a ReportFile must stay where it was made;
// RunReportFiles holds each through a unique_ptr for that.
ReportFile::ReportFile(std::string_view setting, std::unique_ptr<platform::ReplacingFile> file,
                       std::unique_ptr<ReportFormatter> formatter)
    : setting_(setting), file_(std::move(file)), formatter_(std::move(formatter)) {
  std::lock_guard lock(registry_mutex());
  open_files().push_back(this);
}

ReportFile::~ReportFile() {
  std::lock_guard lock(registry_mutex());
  // Does nothing for a completed file, which is off the list already. For an open one it keeps a
  // dying process from reaching an object whose members are gone.
  std::erase(open_files(), this);
}

platform::Result<platform::Done> ReportFile::complete() {
  std::lock_guard lock(registry_mutex());
  return complete_locked();
}

// The caller must hold registry_mutex(). It is not recursive, so complete_open_report_files(),
// which holds it already, calls this and not complete().
platform::Result<platform::Done> ReportFile::complete_locked() {
  if (!open_) return platform::Done{};
  // Marked closed and taken off the list before the move, so a failed move is not tried again and
  // the loop in complete_open_report_files() still advances.
  open_ = false;
  std::erase(open_files(), this);
  return file_->complete();
}

std::vector<ReportFormatter*> RunReportFiles::formatters() const {
  std::vector<ReportFormatter*> formatters;
  for (const auto& file : files_) formatters.push_back(&file->formatter());
  return formatters;
}

std::string RunReportFiles::write_error() const {
  for (const auto& file : files_) {
    if (const std::error_code error = file->write_error()) return write_error_message(*file, error);
  }
  return {};
}

std::string RunReportFiles::finish() {
  // All files are checked for write errors before any is moved, so one failed write keeps the
  // whole set from going into place.
  if (std::string error = write_error(); !error.empty()) {
    files_.clear();
    return error;
  }
  for (const auto& file : files_) {
    auto completed = file->complete();
    if (!completed.ok()) {
      std::string message = "cannot move the report file that " + std::string(file->setting()) +
                            " names into place (\"" + file->path() + "\"): " + completed.error().message;
      // Files moved earlier in this loop stay in place; destroying the rest drops them. The
      // message is built first because it reads the setting and path from a file destroyed here.
      // Pointers from formatters() are dangling afterwards.
      files_.clear();
      return message;
    }
  }
  return {};
}

RunReportFiles::RunReportFiles(const Environment& env, bool show_output,
                               const std::optional<std::string>& log_path, const HtmlRunFacts& facts) {
  // Runs before any file is created, so a clash leaves nothing to undo.
  error_ = shared_report_file(env, log_path);
  if (!error_.empty()) return;
  for (const std::string_view setting : kReportFileSettings) {
    const std::optional<std::string> path = env(setting);
    if (!path) continue;
    // A setting that is absent is skipped, but one that is set to an empty path is an error.
    auto file = path->empty() ? platform::Result<std::unique_ptr<platform::ReplacingFile>>(platform::OsError{
                                    0, platform::ErrorKind::InvalidInput, "the path is empty", ""})
                              : platform::ReplacingFile::create(*path);
    if (!file.ok()) {
      // Drops the files opened for earlier settings, so an error always comes with an empty list.
      files_.clear();
      error_ = "cannot write the report file that " + std::string(setting) + " names (\"" + *path +
               "\"): " + file.error().message;
      return;
    }
    // The formatter keeps writing to the stream of the file. Moving the unique_ptr below does not
    // move the file itself, and ReportFile declares the formatter after the file, so the formatter
    // is destroyed first.
    auto formatter = make_formatter(format_of(setting), file.value()->stream(), show_output, facts, env);
    files_.push_back(std::make_unique<ReportFile>(setting, std::move(file.value()), std::move(formatter)));
  }
}

std::recursive_timed_mutex& report_writing_mutex() {
  // Never destroyed: a way out may take it while static destructors run.
  static auto* const mutex = new std::recursive_timed_mutex;
  return *mutex;
}

void complete_open_report_files(const std::function<void(ReportFormatter&)>& close_document) {
  // Waiting could hang a dying process, since the holder may never let go. The lock is then kept
  // for the whole loop, so `close_document` must not complete or destroy a ReportFile.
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
