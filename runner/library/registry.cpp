#include "runner/library/registry.h"

#include <algorithm>
#include <deque>

#include "itest/registration.h"
#include "runner/core/text.h"
#include "runner/execution/scheduling_settings.h"
#include "runner/recovery/recovery_settings.h"

namespace runner {
namespace {

// A registered test: its record and, for a body that is a plain function,
// that function, which the record's state points to.
struct RegisteredTest {
  TestDescriptor descriptor;
  void (*plain_body)() = nullptr;
};

// A function-local list, so that registrations made while other translation
// units are still being initialised find it constructed. A deque, which grows
// without moving the records that the run points to.
// Never destroyed: a test abandoned at the end of a run may still read it.
std::deque<RegisteredTest>& registered() {
  static auto& tests = *new std::deque<RegisteredTest>;
  return tests;
}

// A copy of `text` that lives as long as the process: a registration may be
// given a name built at run time.
std::string_view kept_text(std::string_view text) {
  static std::deque<std::string> texts;  // grows without moving its elements
  return texts.emplace_back(text);
}

std::string position(const TestDescriptor& test) {
  return std::string(test.source_path) + ":" + std::to_string(test.start_line) + ":" +
         std::to_string(test.start_col);
}

// The source file as the panic reports show it: with backslashes on Windows.
// Elsewhere it is the compiler's own text, which lives as long as the process.
std::string_view displayed_path(const char* file) {
#ifdef _WIN32
  // Registrations of one file come one after another: convert each file once.
  static const char* last_file = nullptr;
  static std::string_view last_path;
  if (file != last_file) {
    last_file = file;
    last_path = kept_text(displayed_source_path(file));
  }
  return last_path;
#else
  return file;
#endif
}

}  // namespace

std::variant<std::vector<const TestDescriptor*>, std::string> sorted_registry() {
  std::vector<const TestDescriptor*> tests;
  tests.reserve(registered().size());
  for (const RegisteredTest& test : registered()) tests.push_back(&test.descriptor);
  // Stable, so that of two equal names the first registered is named first.
  std::stable_sort(tests.begin(), tests.end(),
                   [](const TestDescriptor* a, const TestDescriptor* b) { return a->name < b->name; });
  const auto twice =
      std::adjacent_find(tests.begin(), tests.end(),
                         [](const TestDescriptor* a, const TestDescriptor* b) { return a->name == b->name; });
  if (twice != tests.end()) {
    return "the test name \"" + std::string((*twice)->name) + "\" is registered twice: at " +
           position(**twice) + " and at " + position(**(twice + 1));
  }
  return tests;
}

std::string refused_registration(std::span<const TestDescriptor* const> tests) {
  for (const TestDescriptor* test : tests) {
    // A child process of an isolated run, a filter and a test engine get the name through a
    // command line, which ends at a NUL: the test could run in one mode and not in another.
    if (const auto nul = test->name.find('\0'); nul != std::string_view::npos) {
      std::string shown(test->name);
      shown.replace(nul, 1, "\\0");
      return "the test name \"" + shown + "\" registered at " + position(*test) +
             " holds a NUL character, which no command line can name";
    }
    std::string bad_attribute = test_attribute_error(test->timeout_seconds, test->retries);
    if (bad_attribute.empty()) bad_attribute = scheduling_attribute_error(test->group, test->slots);
    if (!bad_attribute.empty()) {
      return "the test \"" + std::string(test->name) + "\" registered at " + position(*test) + " has " +
             bad_attribute;
    }
  }
  return {};
}

}  // namespace runner

namespace itest::detail {
namespace {

TestResult call_plain_body(void* body, BenchTimer*) {
  (*static_cast<void (**)()>(body))();
  return TestResult::success();
}

runner::RegisteredTest& add_registration(std::string_view name, RunFunction run, const Attributes& attributes,
                                         CallSite where) {
  TestDescriptor descriptor;
  descriptor.name = runner::kept_text(name);
  descriptor.ignore = attributes.ignore.value_or(false);
  if (attributes.ignore_message) descriptor.ignore_message = runner::kept_text(*attributes.ignore_message);
  descriptor.source_path = runner::displayed_path(where.file);
  descriptor.start_line = descriptor.end_line = where.line;
  descriptor.start_col = descriptor.end_col = where.column;
  descriptor.panic_expectation = attributes.panic_expectation.value_or(PanicExpectation::no_panic());
  descriptor.panic_expectation.expected_text = runner::kept_text(descriptor.panic_expectation.expected_text);
  descriptor.kind = attributes.kind.value_or(TestKind::Unit);
  descriptor.run = run;
  descriptor.timeout_seconds = attributes.timeout_seconds;
  descriptor.retries = attributes.retries;
  descriptor.isolated = attributes.isolated.value_or(false);
  if (attributes.group) descriptor.group = runner::kept_text(*attributes.group);
  descriptor.slots = attributes.slots.value_or(1);
  if (attributes.death) {
    descriptor.death = *attributes.death;
    descriptor.death.output_text = runner::kept_text(descriptor.death.output_text);
  }
  return runner::registered().emplace_back(runner::RegisteredTest{descriptor});
}

}  // namespace

void register_test(std::string_view name, void (*body)(), const Attributes& attributes, CallSite where) {
  runner::RegisteredTest& test = add_registration(name, RunFunction{}, attributes, where);
  test.plain_body = body;
  test.descriptor.run = RunFunction::of_stateful(RunFunction::Kind::Test, call_plain_body, &test.plain_body);
}

void register_test(std::string_view name, void (*body)(), CallSite where) {
  register_test(name, body, Attributes{}, where);
}

void register_test(std::string_view name, TestFunction test, CallSite where) {
  add_registration(name, RunFunction::of_test(test), Attributes{}, where);
}

void register_test(std::string_view name, RunFunction run, const Attributes& attributes, CallSite where) {
  add_registration(name, run, attributes, where);
}

void register_test(std::string_view name, RunFunction run, CallSite where) {
  add_registration(name, run, Attributes{}, where);
}

}  // namespace itest::detail
