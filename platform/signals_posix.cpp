#include <pthread.h>
#include <signal.h>

#include <csignal>
#include <thread>

#include "platform/cleanup.h"
#include "platform/cleanup_detail.h"
#include "platform/output_stream.h"
#include "platform/process_status_detail.h"
#include "platform/signals.h"

namespace platform {

void ignore_broken_pipe_signal() {
  std::signal(SIGPIPE, SIG_IGN);
}

namespace {

// The interruptions that end the program. One that the program was started with ignored (a
// background job's SIGINT, SIGHUP under nohup) stays ignored, as whoever started it asked.
sigset_t interruptions() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction inherited {};
    if (::sigaction(signal, nullptr, &inherited) == 0 && inherited.sa_handler == SIG_IGN) continue;
    sigaddset(&set, signal);
  }
  return set;
}

// Runs on the waiting thread, outside any signal handler, so it may lock, allocate and wait.
[[noreturn]] void end_cleanly(int signal, const sigset_t& set, const LastWords& last_words) {
  // From here on another interruption takes its default action: it ends the program at once.
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  for (const int each : {SIGINT, SIGTERM, SIGHUP}) {
    if (sigismember(&set, each) == 1) ::sigaction(each, &default_action, nullptr);
  }
  ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);

  // The line names the tests that were running when the signal came, before their ended
  // children let them finish.
  detail::begin_interruption();
  const std::string name = detail::signal_name(signal);
  const std::string line = last_words(name.empty() ? std::to_string(signal) : name) + "\n";
  end_all_children_and_remove_temp_dirs();
  (void)standard_error().write(line);
  ::raise(signal);
  std::_Exit(128 + signal);  // not reached: the default action of each is to end the process
}

}  // namespace

void end_cleanly_on_interrupt(LastWords last_words) {
  const sigset_t set = interruptions();
  if (sigisemptyset(&set)) return;
  ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
  std::thread([set, last_words = std::move(last_words)] {
    int signal = 0;
    while (::sigwait(&set, &signal) != 0) {
    }
    end_cleanly(signal, set, last_words);
  }).detach();
}

}  // namespace platform
