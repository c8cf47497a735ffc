#include "itest/context.h"

#include <string>
#include <vector>

namespace itest {
namespace {

// The contexts open on this thread, outermost first.
thread_local std::vector<std::string> open_contexts;

}  // namespace

Context::Context(std::string line) {
  open_contexts.push_back(std::move(line));
}

Context::~Context() {
  open_contexts.pop_back();
}

namespace detail {

std::string context_lines() {
  std::string lines;
  for (const std::string& line : open_contexts) lines += "\n  " + line;
  return lines;
}

}  // namespace detail

}  // namespace itest
