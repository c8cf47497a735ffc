// Says what a failure belongs to: every failing check and expectation in the
// scope of the returned object, on this thread, shows the name and the value.
//
//   for (const Row& row : rows) {
//     auto c = itest::context("row", row.id);
//     itest::expect_eq(parse(row.text), row.value);
//   }
//
//   check failed: left == right
//     left: 3
//    right: 4
//     row: 17
#pragma once

#include <string>
#include <string_view>

#include "itest/value_text.h"

namespace itest {

namespace detail {
// "\n  {name}: {value}" for every context open on this thread, outermost first,
// after "\n  in section: {path}" when the thread's test body is in a section.
std::string context_lines();
}  // namespace detail

// Open contexts form a list through the objects themselves (they never move),
// so the thread keeps only a pointer: no thread-local object to destroy when a
// worker thread ends.
class [[nodiscard]] Context {
 public:
  explicit Context(std::string line);
  ~Context();
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

 private:
  friend std::string detail::context_lines();
  std::string line_;
  const Context* outer_;
};

template <class Value>
Context context(std::string_view name, const Value& value) {
  return Context(std::string(name) + ": " + value_text(value));
}

}  // namespace itest
