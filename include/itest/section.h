// Sections: several paths through one test body that share its set-up.
//
//   const auto stack = itest::test("stack::push and pop", [] {
//     Stack s;            // set up afresh for each path
//     s.push(1);
//     itest::section("push", [&] {
//       s.push(2);
//       itest::check_eq(s.size(), 2u);
//     });
//     itest::section("pop", [&] {
//       s.pop();
//       itest::check(s.empty());
//     });
//   });
//
// The body runs from its start once for each leaf section (a section with no
// section inside it), entering only the sections on the way to that leaf.
// A failure names the sections it happened in ("in section: pop / twice").
// Unlike itest::test_each, the paths are one test: selected, listed and
// reported together, and the first failing path ends it.
#pragma once

#include <string_view>
#include <utility>

namespace itest {

namespace detail {
// Whether the section runs on this pass through the body; entered when so.
bool enter_section(std::string_view name);
void leave_section();
}  // namespace detail

template <class Body>
void section(std::string_view name, Body&& body) {
  if (!detail::enter_section(name)) return;
  struct Leave {
    ~Leave() { detail::leave_section(); }
  } leave;
  std::forward<Body>(body)();
}

}  // namespace itest
