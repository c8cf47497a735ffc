#include <windows.h>

#include <atomic>
#include <string>

#include "platform/cleanup.h"
#include "platform/cleanup_detail.h"
#include "platform/exit_now.h"
#include "platform/output_stream.h"
#include "platform/signals.h"

namespace platform {

// Windows reports a closed pipe as a write error; there is no signal to ignore.
void ignore_broken_pipe_signal() {}

namespace {

// What an interrupted console program exits with.
constexpr UINT kControlCExit = 0xC000013A;

std::atomic<LastWords*> interrupted_words{nullptr};
std::atomic<bool> interrupted{false};

const char* event_name(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT: return "Ctrl-C";
    case CTRL_BREAK_EVENT: return "Ctrl-Break";
    case CTRL_CLOSE_EVENT: return "console close";
    case CTRL_LOGOFF_EVENT: return "logoff";
    default: return "shutdown";
  }
}

// The system calls this on a new thread of its own for each event. An event that comes before
// the run has said how to end waits a moment for it, so that an early Ctrl-C is neither lost
// nor taken by Windows' default action; without it, the program ends as interrupted.
BOOL WINAPI on_console_event(DWORD event) {
  if (interrupted.exchange(true)) exit_now(kControlCExit);
  for (int wait = 0; wait < 200 && interrupted_words.load() == nullptr; ++wait) Sleep(10);
  const LastWords* last_words = interrupted_words.load();
  const std::string words = last_words != nullptr ? (*last_words)(event_name(event)) : std::string();
  detail::begin_interruption();
  end_all_children_and_remove_temp_dirs();
  if (!words.empty()) (void)standard_error().write(words + "\n");
  exit_now(kControlCExit);
}

// Installed as the program is loaded, by a TLS callback, before the C runtime starts and before
// any static object is made: Windows' default action would end it at once, reports or not (Wine's
// with status 0).
bool handler_installed = false;

void NTAPI install_handler_at_load(PVOID, DWORD reason, PVOID) {
  if (reason == DLL_PROCESS_ATTACH && !handler_installed)
    handler_installed = SetConsoleCtrlHandler(on_console_event, TRUE) != FALSE;
}

}  // namespace

// The loader calls every callback listed between the C runtime's .CRT$XLA and .CRT$XLZ.
extern "C" __attribute__((section(".CRT$XLC"), used))
const PIMAGE_TLS_CALLBACK itest_console_handler_at_load = install_handler_at_load;

void end_cleanly_on_interrupt(LastWords last_words) {
  interrupted_words = new LastWords(std::move(last_words));
  if (!handler_installed) SetConsoleCtrlHandler(on_console_event, TRUE);
}

}  // namespace platform
