/*
 * Classifies what a test body threw, words the report of it, and builds the Panic exception. A
 * Panic gathers its message, location and backtrace when constructed; current_panic_payload copies
 * them out inside a catch block, and panic_report adds the name and id of the thread that calls
 * it. Taking a trace and printing one both depend on process_wide_settings().backtraces, so a
 * Panic raised before that setting is stored carries none.
 */
#include "runner/core/panic.h"

#include <atomic>
#include <cstdlib>
#include <memory>
#include <typeinfo>

#if defined(__GNUG__)
#include <cxxabi.h>
#endif

#include "itest/context.h"
#include "itest/value_text.h"
#include "platform/backtrace.h"
#include "runner/core/running_tests.h"
#include "runner/core/settings.h"
#include "runner/core/text.h"

namespace runner {
namespace {

std::atomic<unsigned long long> next_thread_id{1};
std::atomic<bool> hint_shown{false};

// Trivially destructible: a thread-local object with a destructor is destroyed at every worker
// thread's end, which the MinGW runtime does after it has freed the thread's storage.
struct ThreadIdentity {
  std::string_view name;
  // Drawn at the thread's first call of identity(), so ids follow the order of asking, not of
  // thread creation.
  unsigned long long id = next_thread_id.fetch_add(1);
};

ThreadIdentity& identity() {
  thread_local ThreadIdentity self;
  return self;
}

}  // namespace

std::string current_exception_type_name() {
#if defined(__GNUG__)
  // Null when no exception is being handled; the name is then "unknown".
  if (const std::type_info* type = abi::__cxa_current_exception_type())
    return itest::detail::readable_type_name(*type);
#endif
  return "unknown";
}

PanicPayload text_payload(std::string text) {
  PanicPayload payload;
  payload.is_text = true;
  payload.text = std::move(text);
  return payload;
}

PanicPayload current_panic_payload() {
  PanicPayload payload;
  try {
    // Rethrowing lets the handlers below sort the exception by type; with no exception in flight,
    // this would end the program through std::terminate.
    throw;
  } catch (const Panic& p) {
    // Replaces the whole payload, so the location and backtrace have to be set after it.
    payload = text_payload(p.message());
    payload.location = p.location();
    payload.backtrace = p.backtrace();
  } catch (const std::string& text) {
    payload = text_payload(text);
  } catch (const char* text) {
    payload = text_payload(text == nullptr ? "" : text);
  } catch (const std::exception& e) {
    payload = text_payload(e.what());
    // typeid on the reference gives the thrown class, not std::exception. The payload is text and
    // also has a type name, which panic_report prints because there is no location.
    payload.type_name = itest::detail::readable_type_name(typeid(e));
  } catch (...) {
    payload.type_name = current_exception_type_name();
  }
  return payload;
}

std::string_view current_thread_name() {
  // A test run in place on its caller has names_thread false, so the report keeps the thread's own
  // name.
  if (const RunningTest* running = current_running_test(); running != nullptr && running->names_thread) {
    return running->test->name;
  }
  const std::string_view name = identity().name;
  return name.empty() ? std::string_view("<unnamed>") : name;
}

unsigned long long current_thread_id() {
  return identity().id;
}

void set_current_thread_name(std::string_view name) {
  identity().name = name;
}

std::string panic_report(const PanicPayload& payload) {
  std::string report = "\nthread '";
  report += current_thread_name();
  report += "' (" + std::to_string(current_thread_id()) + ") panicked";
  if (payload.location) {
    report += " at " + displayed_source_path(payload.location->file_name()) + ":" +
              std::to_string(payload.location->line()) + ":" + std::to_string(payload.location->column());
  } else if (!payload.type_name.empty()) {
    // No position is known for a foreign exception; its type helps find it.
    report += " with an exception of type `" + payload.type_name + "`";
  }
  report += ":\n";
  report += payload.is_text ? payload.text : "non-text panic payload";
  report += "\n";
  if (process_wide_settings().backtraces) {
    // Empty for anything thrown that is not a Panic, even with backtraces on.
    if (payload.backtrace.empty()) {
      report += "note: no backtrace is available for this panic\n";
    } else {
      report += "stack backtrace:\n";
      for (std::size_t i = 0; i < payload.backtrace.size(); ++i) {
        report += "  " + std::to_string(i) + ": " + payload.backtrace[i] + "\n";
      }
    }
  } else if (!hint_shown.exchange(true)) {
    // The exchange returns the old value, so of several threads reporting at once just one gets
    // here. Reports made with backtraces on leave the flag untouched.
    report += "note: run with `";
    report += setting::kBacktrace;
    report += "=1` environment variable to display a backtrace\n";
  }
  return report;
}

bool backtrace_hint_shown() {
  return hint_shown.load();
}

void mark_backtrace_hint_shown() {
  hint_shown.store(true);
}

}  // namespace runner

namespace itest {

// Joins the context lines to the message before the throw unwinds the stack, then delegates so
// that the trace is captured once.
Panic::Panic(std::string message, SourceLocation location)
    : Panic(std::move(message) + detail::context_lines(), location, WithoutContext{}) {}

Panic::Panic(std::string message, SourceLocation location, WithoutContext)
    : message_(std::move(message)), location_(location) {
  // Captured here because the frames that led to the panic are gone by the time a handler runs.
  if (runner::process_wide_settings().backtraces) backtrace_ = platform::capture_backtrace();
}

void panic(std::string message, SourceLocation location) {
  throw Panic(std::move(message), location);
}

namespace detail {

std::string readable_type_name(const std::type_info& type) {
  const char* mangled = type.name();
#if defined(__GNUG__)
  int status = 0;
  // The demangler allocates its result with malloc, hence std::free as the deleter; the return
  // below copies the text before it is released.
  std::unique_ptr<char, void (*)(void*)> readable(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                  std::free);
  if (status == 0 && readable) return readable.get();
#endif
  return mangled;
}

}  // namespace detail
}  // namespace itest
