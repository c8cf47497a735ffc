// The progress line: while a run goes on, one line at the bottom of the
// terminal that standard error is, redrawn at most ten times a second: tests
// done of all, failures so far, and the tests running now with their running
// time, longest first. It is cleared before every report line the run writes
// and drawn again after it, and it is gone when the run ends.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "runner/core/run_observer.h"
#include "runner/core/run_options.h"
#include "runner/core/settings.h"

namespace runner {

struct RunningForProgress {
  std::string_view name;
  double seconds = 0;
};

struct ProgressCounts {
  std::uint64_t done = 0;
  std::uint64_t total = 0;
  std::uint64_t failed = 0;
  std::optional<double> seconds_left;  // estimated from the tests' recorded times
};

// The line's text, at most `width - 1` columns (a full-width line would wrap
// on some terminals), cut at a character boundary.
std::string progress_text(const ProgressCounts& counts, std::vector<RunningForProgress> running,
                          std::size_t width);

// Whether a run draws the line: standard error is a terminal, ITEST_PROGRESS is not "0", tests
// write to their captures, and the report writes only whole lines to a terminal on standard
// output (the one-thread console and the terse dots leave a line open). Returns its width.
std::optional<std::size_t> progress_line_width(const Environment& env, const RunOptions& options,
                                               std::size_t threads, bool out_is_terminal);

class ProgressLine {
 public:
  explicit ProgressLine(std::size_t width);
  ~ProgressLine();
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // With the recorded time of each planned test, the line also estimates the time left: the
  // planned time not yet spent, over the run's threads.
  void expect(std::map<std::string, double, std::less<>> seconds, std::size_t threads);

  // The observer to call before all others: it clears the line.
  RunObserver& before_reports() { return before_; }
  // The observer to call after all others: it counts and draws the line again.
  RunObserver& after_reports() { return after_; }

 private:
  using Clock = std::chrono::steady_clock;

  class Before final : public RunObserver {
   public:
    explicit Before(ProgressLine& line) : line_(line) {}
    IoError test_started(std::size_t, const TestDescriptor&, const RunSummary&) override;
    IoError test_still_running(const TestDescriptor&) override;
    IoError test_finished(const TestCompletion&, const RunSummary&) override;
    IoError run_finished(const RunSummary&) override;

   private:
    ProgressLine& line_;
  };
  class After final : public RunObserver {
   public:
    explicit After(ProgressLine& line) : line_(line) {}
    IoError run_started(std::uint64_t test_count, std::optional<std::uint64_t>) override;
    IoError test_started(std::size_t index, const TestDescriptor& test, const RunSummary&) override;
    IoError test_still_running(const TestDescriptor&) override;
    IoError test_finished(const TestCompletion& completion, const RunSummary&) override;

   private:
    ProgressLine& line_;
  };

  void clear();
  void draw_again();
  void draw(const std::string& text);
  std::string text_now() const;
  void tick();

  const std::size_t width_;
  Before before_{*this};
  After after_{*this};
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool ended_ = false;
  // Between the two observers of one event: a report line is being written.
  bool suspended_ = false;
  std::size_t drawn_width_ = 0;
  std::string last_text_;
  std::uint64_t total_ = 0;
  std::uint64_t done_ = 0;
  std::uint64_t failed_ = 0;
  std::map<std::size_t, std::pair<std::string, Clock::time_point>> running_;
  std::map<std::string, double, std::less<>> expected_;
  double expected_left_ = 0;  // the expected time of the tests not finished
  std::size_t threads_ = 1;
  std::thread ticker_;
};

}  // namespace runner
