// Reports written to files beside the one on standard output: the JUnit
// document, the JSON event stream and the HTML page, each named by a setting. A file is
// written under a temporary name in its folder and renamed into place when
// the run ends, so that no reader ever sees half a document.
//
// Use: make a RunReportFiles before the run (an unwritable path is an error
// before any test starts) and keep it for the run's lifetime, hand its
// formatters() to the run next to the console report, then finish() it. A
// file destroyed without being completed (an output error, a fatal runner
// error) is removed.
//
// A process about to die (std::terminate, a fatal signal caught on an
// alternate stack) calls complete_open_report_files(): it hands every file
// not yet completed to a closing function, which ends the document through
// the file's formatter (for example with the running test failed and
// run_finished), and renames the file into place. A file that a write failed
// to extend is removed instead. A process that dies with files it could not
// complete removes them (platform::discard_unfinished_files). Where the
// process cannot act at all, the temporary file stays behind under its
// temporary name.
//
// A process that runs one test on behalf of a parent run must not open these
// files (clear the settings in its environment, or make no RunReportFiles).
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/replacing_file.h"
#include "runner/core/events.h"
#include "runner/core/settings.h"
#include "runner/reports/formatters/html_data.h"

namespace runner {

class ReportFile {
 public:
  // Registers the file as open until complete() or destruction.
  ReportFile(std::string_view setting, std::unique_ptr<platform::ReplacingFile> file,
             std::unique_ptr<ReportFormatter> formatter);
  ~ReportFile();
  ReportFile(const ReportFile&) = delete;
  ReportFile& operator=(const ReportFile&) = delete;

  // The formatter that writes this file's document.
  ReportFormatter& formatter() { return *formatter_; }
  // The setting that named the file, for messages.
  std::string_view setting() const { return setting_; }
  const std::string& path() const { return file_->final_path(); }
  // The first error a write to the file met: the document is not whole and never moves into place.
  std::error_code write_error() const { return file_->write_error(); }

  // Moves the written document into place. Once only; later calls do nothing.
  platform::Result<platform::Done> complete();

 private:
  friend void complete_open_report_files(const std::function<void(ReportFormatter&)>& close_document);
  platform::Result<platform::Done> complete_locked();

  std::string setting_;
  std::unique_ptr<platform::ReplacingFile> file_;
  std::unique_ptr<ReportFormatter> formatter_;
  bool open_ = true;
};

// The report files of one run, opened when it is made: a file for each report setting that is
// set: ITEST_JUNIT_FILE and the test engine's XML_OUTPUT_FILE (a JUnit document each, in the
// form of junit_file.h), ITEST_JSON_FILE (the JSON event stream), ITEST_HTML_FILE (the HTML
// page, which shows `facts`). `show_output` is the run's --show-output. Two settings that name
// one file, or one that names the --logfile file (`log_path`), are an error: one document would
// silently replace the other. Files are told apart by identity, not spelling.
class RunReportFiles {
 public:
  RunReportFiles(const Environment& env, bool show_output,
                 const std::optional<std::string>& log_path = std::nullopt, const HtmlRunFacts& facts = {});

  // When not empty: the text of the `error:` line (naming the setting and the path) and no
  // file is open.
  const std::string& error() const { return error_; }
  // Every file's formatter, in order, for the run.
  std::vector<ReportFormatter*> formatters() const;
  // The text of an `error:` line naming the first file that a write failed to extend (a full
  // disk), else "".
  std::string write_error() const;
  // Moves every file into place. For the first that cannot be written whole or moved: the text
  // of an `error:` line, and the files not yet moved are removed.
  std::string finish();

 private:
  std::vector<std::unique_ptr<ReportFile>> files_;
  std::string error_;
};

// Held while one report event is written to the console and the report files (the run's
// ReportFanOut takes it), so that a way out of the process that completes the files never
// writes into them at the same time, and the files hold every result the console showed. A
// way out takes it for good (with a few seconds' patience) and keeps it until the process ends.
std::recursive_timed_mutex& report_writing_mutex();

// For a process about to die: for every report file still open, calls
// `close_document` with its formatter and then renames the file into place.
// Runs at most once at a time; a second caller (another dying thread)
// returns at once. Not async-signal-safe: call it from the terminate handler
// or a signal handler that is about to end the process anyway.
void complete_open_report_files(const std::function<void(ReportFormatter&)>& close_document);

}  // namespace runner
