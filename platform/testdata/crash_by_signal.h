// Included once by a fixture program whose crashes must end it by the signal, also in a
// sanitizer build, whose own handler would report the fault and exit with a status instead.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __asan_default_options() {
  return "handle_segv=0";
}
#endif
#if defined(__SANITIZE_THREAD__)
extern "C" const char* __tsan_default_options() {
  return "handle_segv=0";
}
#endif
