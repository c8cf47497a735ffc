#include <signal.h>

#include <atomic>
#include <cstdlib>
#include <memory>

#include "platform/fatal_signals.h"
#include "platform/process.h"

namespace platform {
namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr std::size_t kAlternateStackSize = 64 * 1024;

void (*fatal_action)(const std::string&) = nullptr;
std::atomic<bool> handled{false};

// Runs with the default action restored (SA_RESETHAND): returning re-runs the
// faulting instruction or lets abort() raise again, and the process dies of
// the same signal.
void handle_fatal_signal(int signal) {
  if (handled.exchange(true)) return;
  RunResult ending;
  ending.signal = signal;
  fatal_action(describe_ending(ending));
}

struct AlternateStack {
  std::unique_ptr<char[]> memory = std::make_unique<char[]>(kAlternateStackSize);
  AlternateStack() {
    stack_t stack{};
    stack.ss_sp = memory.get();
    stack.ss_size = kAlternateStackSize;
    sigaltstack(&stack, nullptr);
  }
  ~AlternateStack() {
    stack_t off{};
    off.ss_flags = SS_DISABLE;
    sigaltstack(&off, nullptr);
  }
};

}  // namespace

void on_fatal_signal(void (*on_fatal)(const std::string& ending)) {
  fatal_action = on_fatal;
  use_alternate_signal_stack();
  struct sigaction action {};
  action.sa_handler = handle_fatal_signal;
  action.sa_flags = SA_ONSTACK | SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  for (const int signal : kFatalSignals) sigaction(signal, &action, nullptr);
}

void use_alternate_signal_stack() {
  thread_local AlternateStack stack;
}

}  // namespace platform
