// How the runner classifies what a test body threw and reports a panic.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include "itest/source_location.h"

#include "itest/panic.h"

namespace runner {

using itest::panic;
using itest::Panic;

// What a caught exception carried. Text payloads are `Panic`, std::string,
// const char* and any std::exception; anything else is known by its type.
struct PanicPayload {
  bool is_text = false;
  std::string text;                               // the message, when is_text
  std::string type_name;                          // the demangled type of a non-text payload
  std::optional<itest::SourceLocation> location;  // known for `Panic` only
  std::vector<std::string> backtrace;             // `Panic` only, when turned on
};

// A payload for a test function's returned failure message.
PanicPayload text_payload(std::string text);

// The demangled type of the exception being handled; call inside a catch block.
std::string current_exception_type_name();

// Classifies the exception currently being handled; call inside a catch block.
PanicPayload current_panic_payload();

// The calling thread's name and small sequential id, as panic reports show them: the name of
// the test that the thread runs as its worker (see running_tests.h), else the thread's own
// name. The first thread to ask (the main thread, at start-up) gets id 1.
std::string_view current_thread_name();
unsigned long long current_thread_id();
// The thread's own name; `name` must outlive the thread (a literal).
void set_current_thread_name(std::string_view name);

// The standard report for a panic of the calling thread:
// "\nthread '{name}' ({id}) panicked at {file}:{line}:{column}:\n{message}\n",
// followed by the backtrace when turned on, else by a hint on how to turn
// them on after the first report of the process.
std::string panic_report(const PanicPayload& payload);

// Whether a report of this process has given the hint. The children of an
// isolated run share their parent's, so that a run gives the hint once.
bool backtrace_hint_shown();
void mark_backtrace_hint_shown();

}  // namespace runner
