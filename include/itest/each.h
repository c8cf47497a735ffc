// A test for each case of a table: one registered test per case, named
// "base[0]", "base[1]", ..., or "base[{label}]" when the case has a `label`
// member (text). Each is selected, listed, sharded and reported on its own,
// and a failing case fails only itself.
//
//   struct Case {
//     std::string_view label;
//     std::string_view text;
//     int words;
//   };
//   constexpr Case kCases[] = {{"empty", "", 0}, {"two", "a b", 2}};
//   const auto counts = itest::test_each("words::count", kCases, [](const Case& c) {
//     itest::check_eq(count_words(c.text), c.words);
//   });
//
// The cases are copied; the body may have state as a test's may.
#pragma once

#include <cstddef>
#include <iterator>
#include <ranges>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "itest/registration.h"
#include "itest/source_location.h"

namespace itest {

// The tests of one table, registered for the life of the program.
class TableRegistration {
 public:
  explicit TableRegistration(std::size_t count) : count_(count) {}
  std::size_t size() const { return count_; }

 private:
  std::size_t count_;
};

namespace detail {

template <class Case>
std::string case_name(std::string_view base, const Case& item, std::size_t index) {
  std::string name(base);
  name += '[';
  if constexpr (requires { std::string_view(item.label); }) {
    name += std::string_view(item.label);
  } else {
    name += std::to_string(index);
  }
  return name + ']';
}

template <class Body, class Case>
struct Table {
  Body body;
  std::vector<Case> cases;
};

template <class Body, class Case>
struct TableCase {
  Table<Body, Case>* table;
  std::size_t index;
};

}  // namespace detail

template <std::ranges::input_range Cases, class Body>
[[nodiscard]] TableRegistration test_each(std::string_view base, const Cases& cases, Body body,
                                          const Attributes& attributes = {},
                                          detail::CallSite where = detail::CallSite::current()) {
  using Case = std::remove_cvref_t<std::ranges::range_value_t<Cases>>;
  static_assert(std::is_invocable_v<Body&, const Case&>, "a test_each body takes one `const Case&`");
  // Kept for the life of the program, as a registration's body is.
  auto* table = new detail::Table<Body, Case>{std::move(body), {}};
  for (const auto& item : cases) table->cases.push_back(item);
  for (std::size_t index = 0; index < table->cases.size(); ++index) {
    auto* bound = new detail::TableCase<Body, Case>{table, index};
    const RunFunction run = RunFunction::of_stateful(
        RunFunction::Kind::Test,
        [](void* state, BenchTimer*) -> TestResult {
          auto& item = *static_cast<detail::TableCase<Body, Case>*>(state);
          return detail::result_of([&] {
            return detail::with_fresh_body(item.table->body,
                                           [&](auto& body) { return body(item.table->cases[item.index]); });
          });
        },
        bound);
    detail::register_test(detail::case_name(base, table->cases[index], index), run, attributes, where);
  }
  return TableRegistration(table->cases.size());
}

}  // namespace itest
