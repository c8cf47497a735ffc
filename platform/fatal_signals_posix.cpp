#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <memory>

#include "platform/fatal_signals.h"
#include "platform/process.h"

namespace platform {
namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr std::size_t kAlternateStackSize = 64 * 1024;

void (*fatal_action)(const FatalEnding&) = nullptr;
std::atomic<bool> handled{false};

// Runs with the default action restored (SA_RESETHAND). A fault would recur on return, but a
// signal sent with kill() or raise() would not, and the process would go on with its reports
// closed for good: so the signal is raised again, unblocked, and the process dies of it.
void handle_fatal_signal(int signal, siginfo_t* info, void*) {
  if (!handled.exchange(true)) {
    RunResult ending;
    ending.signal = signal;
    const bool sent_from_outside = info != nullptr && info->si_code <= 0 && info->si_pid != ::getpid();
    fatal_action(FatalEnding{describe_ending(ending), !sent_from_outside});
  }
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(signal);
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

void on_fatal_signal(void (*on_fatal)(const FatalEnding& ending)) {
  fatal_action = on_fatal;
  use_alternate_signal_stack();
  struct sigaction action {};
  action.sa_sigaction = handle_fatal_signal;
  action.sa_flags = SA_ONSTACK | SA_RESETHAND | SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  for (const int signal : kFatalSignals) sigaction(signal, &action, nullptr);
}

void use_alternate_signal_stack() {
  thread_local AlternateStack stack;
}

}  // namespace platform
