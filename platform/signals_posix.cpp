#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <thread>
#include <vector>

#include "platform/cleanup.h"
#include "platform/cleanup_detail.h"
#include "platform/output_stream.h"
#include "platform/process_status_detail.h"
#include "platform/signals.h"

namespace platform {

namespace {

// A handler that does nothing rather than SIG_IGN: a write into a closed pipe still fails with
// EPIPE, and exec resets a handler (never an ignored signal) to the default, so that every
// program started from here, by us or by a test's own fork or std::system, gets the usual SIGPIPE.
void on_broken_pipe(int) {}

// Besides the usual three, the signals whose default action would end the program without a
// word and leave its children and temporary folders: a stray SIGQUIT, SIGUSR1 or SIGALRM ends the
// run as SIGTERM does.
constexpr int kInterruptions[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGALRM};

// The pipe through which the handlers wake the watching thread; the handlers only write one byte
// into it, which is safe in a signal handler, and no thread ever blocks a signal.
int wake_read = -1;
int wake_write = -1;
std::atomic<bool> caught{false};

void restore_default(int signal) {
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  ::sigaction(signal, &default_action, nullptr);
}

void on_interruption(int signal) {
  const int saved_errno = errno;
  if (caught.exchange(true)) {
    // A second interruption while the first is handled ends the program at once.
    restore_default(signal);
    ::raise(signal);
  }
  const unsigned char byte = static_cast<unsigned char>(signal);
  (void)!::write(wake_write, &byte, 1);
  errno = saved_errno;
}

// The interruptions that end the program. One that the program was started with ignored (a
// background job's SIGINT, SIGHUP under nohup) stays ignored, as whoever started it asked.
std::vector<int> interruptions() {
  std::vector<int> signals;
  for (const int signal : kInterruptions) {
    struct sigaction inherited {};
    if (::sigaction(signal, nullptr, &inherited) == 0 && inherited.sa_handler == SIG_IGN) continue;
    signals.push_back(signal);
  }
  return signals;
}

// Runs on the watching thread, outside any signal handler, so it may lock, allocate and wait.
[[noreturn]] void end_cleanly(int signal, const std::vector<int>& signals, const LastWords& last_words) {
  // From here on another interruption takes its default action: it ends the program at once.
  for (const int each : signals) restore_default(each);

  // The line names the tests that were running when the signal came, before their ended
  // children let them finish; composing it may still wait for a writer of the program's
  // files, which the interruption would stop for good.
  const std::string name = detail::signal_name(signal);
  const std::string words = last_words(name.empty() ? std::to_string(signal) : name);
  detail::begin_interruption();
  end_all_children_and_remove_temp_dirs();
  if (!words.empty()) (void)standard_error().write(words + "\n");
  ::raise(signal);
  std::_Exit(128 + signal);  // not reached: the default action of each is to end the process
}

}  // namespace

void ignore_broken_pipe_signal() {
  struct sigaction action {};
  action.sa_handler = on_broken_pipe;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGPIPE, &action, nullptr);
}

void end_cleanly_on_interrupt(LastWords last_words) {
  const std::vector<int> signals = interruptions();
  if (signals.empty()) return;
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return;
  wake_read = ends[0];
  wake_write = ends[1];
  ::fcntl(wake_write, F_SETFL, O_NONBLOCK);  // a full pipe already holds a wake
  std::thread([signals, last_words = std::move(last_words)] {
    unsigned char byte = 0;
    ssize_t count;
    while ((count = ::read(wake_read, &byte, 1)) != 1) {
      if (count < 0 && errno != EINTR) return;
    }
    end_cleanly(byte, signals, last_words);
  }).detach();
  struct sigaction action {};
  action.sa_handler = on_interruption;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (const int signal : signals) ::sigaction(signal, &action, nullptr);
}

}  // namespace platform
