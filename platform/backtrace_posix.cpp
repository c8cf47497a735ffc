#include <dlfcn.h>
#include <execinfo.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#if ITEST_HAVE_LIBBACKTRACE
#include <backtrace.h>
#include <cxxabi.h>
#endif

#include "platform/backtrace.h"

namespace platform {
namespace {

// A frame known only by its address: the module and the offset in it, which
// addr2line resolves later ("./my_tests(+0x9eae6)").
std::string address_text(std::uintptr_t pc) {
  char line[64];
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void*>(pc), &info) != 0 && info.dli_fname != nullptr) {
    std::snprintf(line, sizeof line, "(+0x%jx)",
                  static_cast<std::uintmax_t>(pc - reinterpret_cast<std::uintptr_t>(info.dli_fbase)));
    return info.dli_fname + std::string(line);
  }
  std::snprintf(line, sizeof line, "0x%jx", static_cast<std::uintmax_t>(pc));
  return line;
}

#if ITEST_HAVE_LIBBACKTRACE

std::string readable_name(const char* symbol) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(symbol, nullptr, nullptr, &status),
                                                   std::free);
  return status == 0 && demangled ? std::string(demangled.get()) : std::string(symbol);
}

// The program's debug information, read once and shared by every thread.
backtrace_state* symbol_state() {
  static backtrace_state* const state = ::backtrace_create_state(nullptr, 1, nullptr, nullptr);
  return state;
}

struct Frames {
  std::vector<std::string>* lines;
  std::string symbol;  // from the symbol table, for a frame without debug information
};

void no_error(void*, const char*, int) {}

void take_symbol(void* data, std::uintptr_t, const char* symbol, std::uintptr_t, std::uintptr_t) {
  static_cast<Frames*>(data)->symbol = symbol != nullptr ? readable_name(symbol) : std::string();
}

// One line per frame, inlined calls included: "function at file:line" with
// debug information, the function's name from the symbol table without it,
// else the address.
int add_frame(void* data, std::uintptr_t pc, const char* file, int line, const char* function) {
  auto* frames = static_cast<Frames*>(data);
  if (pc == static_cast<std::uintptr_t>(-1)) return 0;  // the unwinder's end marker
  if (function != nullptr) {
    std::string text = readable_name(function);
    if (file != nullptr) text += " at " + std::string(file) + ":" + std::to_string(line);
    frames->lines->push_back(std::move(text));
    return 0;
  }
  frames->symbol.clear();
  ::backtrace_syminfo(symbol_state(), pc, take_symbol, no_error, frames);
  frames->lines->push_back(frames->symbol.empty() ? address_text(pc) : frames->symbol);
  return 0;
}

// Every frame with what the debug information and the symbol table say of
// it; empty when the program's file cannot be read.
std::vector<std::string> symbolised_frames() {
  std::vector<std::string> lines;
  if (backtrace_state* state = symbol_state()) {
    Frames frames{&lines, {}};
    ::backtrace_full(state, 0, add_frame, no_error, &frames);
  }
  return lines;
}

#endif

std::vector<std::string> frame_addresses() {
  void* frames[128];
  const int count = ::backtrace(frames, 128);
  std::vector<std::string> lines;
  for (int i = 0; i < count; ++i) lines.push_back(address_text(reinterpret_cast<std::uintptr_t>(frames[i])));
  return lines;
}

}  // namespace

std::vector<std::string> capture_backtrace() {
#if ITEST_HAVE_LIBBACKTRACE
  std::vector<std::string> lines = symbolised_frames();
  if (!lines.empty()) return lines;
#endif
  return frame_addresses();
}

}  // namespace platform
