#include <pthread.h>
#include <signal.h>

#include <csignal>
#include <thread>

#include "platform/cleanup.h"
#include "platform/output_stream.h"
#include "platform/process_status_detail.h"
#include "platform/signals.h"

namespace platform {

void ignore_broken_pipe_signal() {
  std::signal(SIGPIPE, SIG_IGN);
}

namespace {

sigset_t interruptions() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&set, signal);
  return set;
}

// Runs on the waiting thread, outside any signal handler, so it may lock, allocate and wait.
[[noreturn]] void end_cleanly(int signal, const LastWords& last_words) {
  // From here on another interruption takes its default action: it ends the program at once.
  const sigset_t set = interruptions();
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  for (const int each : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(each, &default_action, nullptr);
  ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);

  end_all_children_and_remove_temp_dirs();
  const std::string name = detail::signal_name(signal);
  (void)standard_error().write(last_words(name.empty() ? std::to_string(signal) : name) + "\n");
  ::raise(signal);
  std::_Exit(128 + signal);  // not reached: the default action of each is to end the process
}

}  // namespace

void end_cleanly_on_interrupt(LastWords last_words) {
  const sigset_t set = interruptions();
  ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
  std::thread([set, last_words = std::move(last_words)] {
    int signal = 0;
    while (::sigwait(&set, &signal) != 0) {
    }
    end_cleanly(signal, last_words);
  }).detach();
}

}  // namespace platform
