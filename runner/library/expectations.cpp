#include "itest/expectations.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "itest/context.h"
#include "itest/descriptor.h"
#include "itest/skip.h"
#include "runner/core/panic.h"
#include "runner/library/call_text.h"
#include "runner/library/sections.h"

namespace itest::detail {
namespace {

struct RecordedFailure {
  std::string message;
  SourceLocation where;
};

// The failures of the expectations of the body running on this thread; null
// outside a registered body, where an expectation fails as a check does.
thread_local std::vector<RecordedFailure>* recorded = nullptr;

std::string displayed_file(const char* file) {
  std::string path = file;
#ifdef _WIN32
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
#endif
  return path;
}

// One panic for all of them: at the first failure's position, each failure
// under its own position, in the order they happened.
[[noreturn]] void panic_with_all(const std::vector<RecordedFailure>& failures) {
  std::string message = std::to_string(failures.size()) + " checks failed:";
  for (const RecordedFailure& failure : failures) {
    // Appended piece by piece: GCC 12 raises a false -Wrestrict on "\n" + std::string at -O3.
    message += '\n';
    message += displayed_file(failure.where.file_name());
    message += ':' + std::to_string(failure.where.line()) + ':' + std::to_string(failure.where.column());
    message += ": ";
    message += failure.message;
  }
  throw Panic(std::move(message), failures.front().where, Panic::WithoutContext{});
}

}  // namespace

void fail_check(std::string message, SourceLocation where) {
  panic(std::move(message) + runner::failing_call_line(where), where);
}

void fail(OnFailure on_failure, std::string message, SourceLocation where) {
  if (on_failure == OnFailure::Panic || recorded == nullptr) fail_check(std::move(message), where);
  recorded->push_back({std::move(message) + runner::failing_call_line(where) + context_lines(), where});
}

void fail_from_library(OnFailure on_failure, std::string_view message, const char* file, unsigned long line,
                       SourceLocation where) {
  std::string text;
  if (line != 0) text = std::string(file) + ":" + std::to_string(line) + ": ";
  // Without the blank lines a library may put around its message.
  const std::size_t first = std::min(message.find_first_not_of('\n'), message.size());
  text += message.substr(first, message.find_last_not_of('\n') + 1 - first);
  if (on_failure == OnFailure::Panic || recorded == nullptr) panic(std::move(text), where);
  recorded->push_back({std::move(text) + context_lines(), where});
}

TestResult run_with_expectations(TestResult (*call)(void* body), void* body) {
  std::vector<RecordedFailure> failures;
  std::vector<RecordedFailure>* const outer = recorded;
  recorded = &failures;
  struct Restore {
    std::vector<RecordedFailure>* outer;
    ~Restore() { recorded = outer; }
  } restore{outer};
  TestResult result = TestResult::success();
  try {
    result = call(body);
  } catch (const Panic& panic) {
    if (failures.empty()) throw;
    failures.push_back({panic.message(), panic.location()});
  } catch (const Skipped&) {
    // A test that has already failed cannot take it back.
    if (failures.empty()) throw;
  }
  if (failures.empty()) return result;
  if (!result.passed()) failures.push_back({result.message(), failures.back().where});
  // A single failure reads as the check's own panic would.
  if (failures.size() == 1)
    throw Panic(failures.front().message, failures.front().where, Panic::WithoutContext{});
  panic_with_all(failures);
}

TestResult call_collecting_expectations(TestFunction test, StatefulFunction stateful, void* state) {
  auto call = [&] { return stateful != nullptr ? stateful(state, nullptr) : test(); };
  auto each_section_path = [&] { return runner::run_each_section_path(call); };
  return run_with_expectations(each_section_path);
}

void check_near_values(OnFailure on_failure, double left, double right, double tolerance,
                       std::string_view what, std::string_view note, SourceLocation where) {
  const double difference = std::fabs(left - right);
  if (difference <= tolerance) return;
  fail(on_failure,
       failure_heading(what, note) + "\n       left: " + number_text(left) +
           "\n      right: " + number_text(right) + "\n difference: " + number_text(difference) +
           "\n  tolerance: " + number_text(tolerance),
       where);
}

std::optional<std::string> current_exception_text() {
  const runner::PanicPayload payload = runner::current_panic_payload();
  if (!payload.is_text) return std::nullopt;
  return payload.text;
}

}  // namespace itest::detail
