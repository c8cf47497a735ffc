// What a matcher is. Any copyable value with these two members is one:
//
//   struct IsEven {
//     // What a matching value is, as a phrase: "is even".
//     std::string describe() const { return "is even"; }
//     // Whether `value` matches; on a mismatch it may say why in `why`
//     // ("which is odd"), or leave it empty when the value says enough.
//     bool match(int value, std::string& why) const { return value % 2 == 0; }
//   };
//
// `match` may be a template, constrained to the values it can judge: a
// matcher applied to a value it cannot match is then one static_assert of
// itest::check_that naming both types. Anything that is not a matcher, given
// where a matcher is expected, means itest::eq(value).
#pragma once

#include <concepts>
#include <cstddef>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "itest/checks.h"

namespace itest {

template <class M>
concept Matcher = std::copy_constructible<M> && requires(const M& matcher) {
  { matcher.describe() } -> std::convertible_to<std::string>;
};

template <class M, class T>
concept MatcherFor = Matcher<M> && requires(const M& matcher, const T& value, std::string& why) {
  { matcher.match(value, why) } -> std::convertible_to<bool>;
};

// Compares with `expected` by `Op` (see itest/relations.h), as check_eq & co do.
template <class Op, class V>
struct Compared {
  V expected;

  std::string describe() const { return std::string(Op::words) + value_text(expected); }

  template <class T>
  requires detail::Comparable<T, V, typename Op::Relation>
  bool match(const T& value, std::string& why) const;
};

namespace detail {

// How a matcher keeps an expected value: text as its own std::string (a
// literal or a view would compare as a pointer or outlive its text).
template <class V>
using KeptValue =
    std::conditional_t<std::is_convertible_v<V, std::string_view> && !std::is_null_pointer_v<std::decay_t<V>>,
                       std::string, std::decay_t<V>>;

template <class V>
auto as_matcher(V&& value) {
  if constexpr (Matcher<std::decay_t<V>>) {
    return std::forward<V>(value);
  } else {
    return Compared<Equal, KeptValue<V>>{KeptValue<V>(std::forward<V>(value))};
  }
}

template <class V>
using MatcherOf = std::decay_t<decltype(as_matcher(std::declval<V>()))>;

// `head`, then the inner matcher's reason after a comma when it gave one.
std::string nested_why(std::string head, const std::string& inner_why);

// "{head} ({value}) doesn't match", then the inner reason: for a part of a
// value (an element, a field) that failed its matcher.
template <class T>
std::string part_why(std::string_view head, const T& part, const std::string& inner_why) {
  return nested_why(std::string(head) + " (" + value_text(part) + ") doesn't match", inner_why);
}

// "{head}(D0){separator}(D1)...", or "{head}#0 D0{separator}#1 D1..." when
// numbered: the descriptions of several matchers in a row.
template <class... Ms>
std::string listed_descriptions(std::string head, const std::tuple<Ms...>& matchers,
                                std::string_view separator, bool numbered) {
  std::size_t index = 0;
  std::apply(
      [&](const Ms&... each) {
        ((head += (index > 0 ? separator : std::string_view()),
          head +=
          numbered ? "#" + std::to_string(index) + " " + each.describe() : "(" + each.describe() + ")",
          ++index),
         ...);
      },
      matchers);
  return head;
}

}  // namespace detail

template <class Op, class V>
template <class T>
requires detail::Comparable<T, V, typename Op::Relation>
bool Compared<Op, V>::match(const T& value, std::string& why) const {
  if (detail::relation_holds<Op>(value, expected)) return true;
  why = detail::first_difference(value, expected, {"   value", "expected"});
  return false;
}

}  // namespace itest
