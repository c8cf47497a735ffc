/*
 * Keeps one status line on standard error, redrawn by a ticker thread while tests run. For each
 * event, Before erases the line so that other output can be written, and After updates the counts
 * and draws it again. Between the two the line is suspended, which keeps the ticker from drawing
 * into that output. One mutex guards the counts, the running tests and the record of what is
 * drawn. The text is composed separately from counts, running times and a width.
 */
#include "runner/reports/progress_line.h"

#include <algorithm>
#include <cmath>

#include "platform/output_stream.h"
#include "runner/reports/formatters/duration_text.h"

namespace runner {
namespace {

constexpr auto kRedrawEvery = std::chrono::milliseconds(100);

// UTF-8 continuation bytes have the form 10xxxxxx; any other byte begins a character. "é" is C3
// A9, so it counts once.
bool starts_character(char byte) {
  return (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
}

std::size_t columns_of(std::string_view text) {
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), starts_character));
}

// At most `columns` characters of `text`.
std::string cut_to(std::string text, std::size_t columns) {
  std::size_t seen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!starts_character(text[i])) continue;
    // Cuts where the next character begins, so a character of several bytes is kept whole or
    // dropped whole.
    if (seen == columns) {
      text.resize(i);
      break;
    }
    ++seen;
  }
  return text;
}

// A test's name on one line: control characters (a line feed in a name) would break it.
std::string on_one_line(std::string_view name) {
  std::string text(name);
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
  return text;
}

// "12 s", "3 min 5 s": whole seconds, rounded up so that the estimate does not say 0 too early.
std::string time_left(double seconds) {
  // The estimate can fall below zero, and converting a negative double to unsigned is undefined,
  // hence the clamp. For example 61.2 becomes 62, shown as "1 min 2 s".
  const auto whole = static_cast<std::uint64_t>(std::ceil(std::max(seconds, 0.0)));
  if (whole < 60) return std::to_string(whole) + " s";
  return std::to_string(whole / 60) + " min " + std::to_string(whole % 60) + " s";
}

}  // namespace

std::string progress_text(const ProgressCounts& counts, std::vector<RunningForProgress> running,
                          std::size_t width) {
  // The longest-running tests come first, as they are the ones worth seeing when room is short;
  // equal times keep their order.
  std::stable_sort(
      running.begin(), running.end(),
      [](const RunningForProgress& a, const RunningForProgress& b) { return a.seconds > b.seconds; });
  // Appended piece by piece: GCC 12 at -O3 raises a false -Wrestrict on "literal" + std::string.
  std::string text = "[";
  text += std::to_string(counts.done) + "/" + std::to_string(counts.total);
  if (counts.failed > 0) text += ", " + std::to_string(counts.failed) + " failed";
  if (counts.seconds_left) text += ", about " + time_left(*counts.seconds_left) + " left";
  text += "]";
  if (!running.empty()) text += " running:";
  // One column stays free, since filling the last one can make a terminal wrap. A width of 0 gives
  // no room instead of wrapping around.
  const std::size_t room = width == 0 ? 0 : width - 1;
  const auto and_more = [](std::size_t left) {
    return std::string(" and ") + std::to_string(left) + " more";
  };
  for (std::size_t i = 0; i < running.size(); ++i) {
    const std::size_t left_after = running.size() - i - 1;
    std::string test = " ";
    test += on_one_line(running[i].name) + " (" + fixed_decimals(running[i].seconds, 1) + " s)" +
            (left_after > 0 ? "," : "");
    // While tests remain after this one, room for their count is reserved too. With width 43,
    // "[2/10] running:" takes 15 columns, " alpha (12.3 s)," 16 and " and 1 more" 11: exactly the
    // 42 available. If " beta (3.0 s)" then does not fit, the comma goes and the count takes its
    // place.
    const std::size_t needed =
        columns_of(text) + columns_of(test) + (left_after > 0 ? columns_of(and_more(left_after)) : 0);
    // A test that does not fit gives way to the count of those left.
    if (needed > room) {
      if (text.ends_with(",")) text.pop_back();
      const std::size_t left = running.size() - i;
      // If not even the first test fits, the line gives the number alone, as in "running: 3
      // tests".
      if (i > 0) {
        text += and_more(left);
      } else {
        text += ' ';
        text += std::to_string(left) + (left == 1 ? " test" : " tests");
      }
      break;
    }
    text += test;
  }
  // The counts in front are not measured against the room, so a very narrow terminal still needs
  // this cut.
  return cut_to(std::move(text), room);
}

// An empty result means no progress line.
std::optional<std::size_t> progress_line_width(const Environment& env, const RunOptions& options,
                                               std::size_t threads, bool out_is_terminal) {
  if (options.no_capture) return std::nullopt;
  if (const auto setting = env(setting::kProgress); setting && *setting == "0") return std::nullopt;
  // These formats leave a line unfinished between events. On a shared terminal, returning to the
  // line start to draw or erase would overwrite it.
  const bool open_lines =
      options.format == OutputFormat::Terse || (options.format == OutputFormat::Pretty && threads == 1);
  if (out_is_terminal && open_lines) return std::nullopt;
  return platform::standard_error_terminal_width();
}

ProgressLine::ProgressLine(std::size_t width) : width_(width), ticker_([this] { tick(); }) {}

// The ticker is joined before the final erase, so it cannot draw afterwards. The lock is released
// before the join because tick() needs it to wake up and see ended_.
ProgressLine::~ProgressLine() {
  {
    std::lock_guard lock(mutex_);
    ended_ = true;
  }
  wake_.notify_all();
  ticker_.join();
  clear();
}

void ProgressLine::tick() {
  std::unique_lock lock(mutex_);
  // Waiting releases the mutex, so events can update the state between redraws; setting ended_ and
  // notifying ends the wait without a full interval passing.
  while (!wake_.wait_for(lock, kRedrawEvery, [&] { return ended_; })) {
    if (suspended_ || total_ == 0) continue;
    const std::string text = text_now();
    if (text != last_text_) draw(text);
  }
}

// Reads the shared state without locking, so the caller must hold the mutex, as tick() and
// draw_again() do.
std::string ProgressLine::text_now() const {
  const auto now = Clock::now();
  std::vector<RunningForProgress> running;
  running.reserve(running_.size());
  double spent_on_running = 0;  // of their expected time
  for (const auto& [index, test] : running_) {
    const double seconds = std::chrono::duration<double>(now - test.second).count();
    running.push_back({test.first, seconds});
    if (const auto expected = expected_.find(test.first); expected != expected_.end()) {
      // Capped at the expected time, so a test that overruns does not use up the time of others.
      // With 30 s expected in total, 12 s spent on a 10 s test and 2 threads, the estimate is (30
      // - 10) / 2 = 10 s.
      spent_on_running += std::min(seconds, expected->second);
    }
  }
  ProgressCounts counts{done_, total_, failed_, std::nullopt};
  if (!expected_.empty()) {
    counts.seconds_left = (expected_left_ - spent_on_running) / static_cast<double>(threads_);
  }
  return progress_text(counts, std::move(running), width_);
}

void ProgressLine::expect(std::map<std::string, double, std::less<>> seconds, std::size_t threads) {
  std::lock_guard lock(mutex_);
  expected_ = std::move(seconds);
  expected_left_ = 0;
  for (const auto& [name, expected] : expected_) expected_left_ += expected;
  // At least 1, because the estimate divides by it.
  threads_ = std::max<std::size_t>(threads, 1);
}

// The caller holds the lock.
void ProgressLine::draw(const std::string& text) {
  std::string bytes = "\r";
  bytes += text;
  const std::size_t columns = columns_of(text);
  // A shorter text leaves the old tail on screen. Going from 40 columns to 35 adds 5 spaces, then
  // returns and writes the text again so that the cursor ends right behind it.
  if (columns < drawn_width_) bytes += std::string(drawn_width_ - columns, ' ') + "\r" + text;
  // The line is a convenience: a terminal that cannot take it does not stop the run.
  (void)platform::standard_error().write(bytes);
  drawn_width_ = columns;
  last_text_ = text;
}

void ProgressLine::clear() {
  std::lock_guard lock(mutex_);
  // Set even when nothing is drawn, otherwise the ticker could draw before draw_again() allows it.
  suspended_ = true;
  if (drawn_width_ == 0) return;
  std::string blank = "\r";
  blank.append(drawn_width_, ' ');
  (void)platform::standard_error().write(blank + "\r");
  drawn_width_ = 0;
}

void ProgressLine::draw_again() {
  std::lock_guard lock(mutex_);
  suspended_ = false;
  if (ended_ || total_ == 0) return;
  // Reuses the last text so the line returns unchanged and at once; the ticker brings it up to
  // date at a later tick.
  draw(last_text_.empty() ? text_now() : last_text_);
}

IoError ProgressLine::Before::test_started(std::size_t, const TestDescriptor&, const RunSummary&) {
  line_.clear();
  return {};
}

IoError ProgressLine::Before::test_still_running(const TestDescriptor&) {
  line_.clear();
  return {};
}

IoError ProgressLine::Before::test_finished(const TestCompletion&, const RunSummary&) {
  line_.clear();
  return {};
}

// ended_ is set before erasing, so neither the ticker nor a later draw_again() brings the line
// back. The inner scope frees the mutex that clear() takes itself.
IoError ProgressLine::Before::run_finished(const RunSummary&) {
  {
    std::lock_guard lock(line_.mutex_);
    line_.ended_ = true;
  }
  line_.clear();
  return {};
}

IoError ProgressLine::After::run_started(std::uint64_t test_count, std::optional<std::uint64_t>) {
  std::lock_guard lock(line_.mutex_);
  line_.total_ = test_count;
  return {};
}

IoError ProgressLine::After::test_started(std::size_t index, const TestDescriptor& test, const RunSummary&) {
  {
    std::lock_guard lock(line_.mutex_);
    // Keyed by index, not name, so tests that share a name are tracked separately.
    line_.running_[index] = {std::string(test.name), Clock::now()};
  }
  line_.draw_again();
  return {};
}

IoError ProgressLine::After::test_still_running(const TestDescriptor&) {
  line_.draw_again();
  return {};
}

IoError ProgressLine::After::test_finished(const TestCompletion& completion, const RunSummary&) {
  {
    // Removing the test and its expected time under one lock keeps the estimate consistent: a
    // redraw in between would see one change without the other. The lock ends before draw_again(),
    // which takes it again.
    std::lock_guard lock(line_.mutex_);
    line_.running_.erase(completion.index);
    if (const auto expected = line_.expected_.find(completion.descriptor.name);
        expected != line_.expected_.end()) {
      line_.expected_left_ -= expected->second;
    }
    ++line_.done_;
    if (completion.outcome.is_failure()) ++line_.failed_;
  }
  line_.draw_again();
  return {};
}

}  // namespace runner
