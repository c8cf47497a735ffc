#include "itest/context.h"

#include <string>
#include <vector>

#include "runner/library/sections.h"

namespace itest {
namespace {

// The innermost context open on this thread. A plain pointer: a thread-local
// object with a destructor would have to be destroyed at every worker thread's
// end, which the MinGW runtime does after it has freed the thread's storage.
thread_local const Context* innermost = nullptr;

}  // namespace

Context::Context(std::string line) : line_(std::move(line)), outer_(innermost) {
  innermost = this;
}

Context::~Context() {
  innermost = outer_;
}

namespace detail {

std::string context_lines() {
  std::vector<const std::string*> open;  // innermost first
  for (const Context* context = innermost; context != nullptr; context = context->outer_) {
    open.push_back(&context->line_);
  }
  std::string lines = runner::section_path_line();
  for (auto line = open.rbegin(); line != open.rend(); ++line) lines += "\n  " + **line;
  return lines;
}

}  // namespace detail

}  // namespace itest
