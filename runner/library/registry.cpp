#include "runner/library/registry.h"

#include <algorithm>
#include <deque>

#include "itest/registration.h"
#include "runner/core/text.h"

namespace runner {
namespace {

// A function-local list, so that registrations made while other translation
// units are still being initialised find it constructed.
// Never destroyed: registrations made at run time (test_each) live on the heap
// and stay reachable through it until the process ends, and a test abandoned
// at the end of a run may still read it.
std::vector<const TestDescriptor*>& registered() {
  static auto& tests = *new std::vector<const TestDescriptor*>;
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
  std::vector<const TestDescriptor*> tests = registered();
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

}  // namespace runner

namespace itest {

Registration::Registration(std::string_view name, RunFunction run, const Attributes& attributes,
                           itest::SourceLocation where) {
  descriptor_.name = runner::kept_text(name);
  descriptor_.ignore = attributes.ignore.value_or(false);
  if (attributes.ignore_message) descriptor_.ignore_message = runner::kept_text(*attributes.ignore_message);
  descriptor_.source_path = runner::displayed_path(where.file_name());
  descriptor_.start_line = descriptor_.end_line = where.line();
  descriptor_.start_col = descriptor_.end_col = where.column();
  descriptor_.panic_expectation = attributes.panic_expectation.value_or(PanicExpectation::no_panic());
  descriptor_.panic_expectation.expected_text =
      runner::kept_text(descriptor_.panic_expectation.expected_text);
  descriptor_.kind = attributes.kind.value_or(TestKind::Unit);
  descriptor_.run = run;
  descriptor_.timeout_seconds = attributes.timeout_seconds;
  descriptor_.retries = attributes.retries;
  descriptor_.isolated = attributes.isolated.value_or(false);
  if (attributes.death) {
    descriptor_.death = *attributes.death;
    descriptor_.death.output_text = runner::kept_text(descriptor_.death.output_text);
  }
  runner::registered().push_back(&descriptor_);
}

Registration::Registration(std::string_view name, RunFunction run, SourceLocation where)
    : Registration(name, run, Attributes{}, where) {}

Registration::Registration(std::string_view name, TestFunction test, SourceLocation where)
    : Registration(name, RunFunction::of_test(test), Attributes{}, where) {}

}  // namespace itest
