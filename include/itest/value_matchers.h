// Matchers of single values: comparisons, closeness, text and any predicate.
#pragma once

#include <cmath>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "itest/matcher.h"

namespace itest {

namespace detail {
template <class Op, class V>
auto compared_with(V&& expected) {
  return Compared<Op, KeptValue<V>>{std::forward<V>(expected)};
}
}  // namespace detail

template <class V>
auto eq(V&& expected) {
  return detail::compared_with<detail::Equal>(std::forward<V>(expected));
}
template <class V>
auto ne(V&& expected) {
  return detail::compared_with<detail::NotEqual>(std::forward<V>(expected));
}
template <class V>
auto lt(V&& expected) {
  return detail::compared_with<detail::Less>(std::forward<V>(expected));
}
template <class V>
auto le(V&& expected) {
  return detail::compared_with<detail::LessEqual>(std::forward<V>(expected));
}
template <class V>
auto gt(V&& expected) {
  return detail::compared_with<detail::Greater>(std::forward<V>(expected));
}
template <class V>
auto ge(V&& expected) {
  return detail::compared_with<detail::GreaterEqual>(std::forward<V>(expected));
}

// A number within `tolerance` of `target` (|value - target| <= tolerance).
struct Near {
  double target;
  double tolerance;

  std::string describe() const;
  bool match(double value, std::string& why) const;
  // Other arithmetic types convert; anything else is not a number to judge.
  template <class T>
  requires std::is_arithmetic_v<T> &&(!std::is_same_v<T, double>)bool match(T value, std::string& why) const {
    return match(static_cast<double>(value), why);
  }
};
inline Near near(double target, double tolerance) {
  return {target, tolerance};
}

// Text (anything convertible to std::string_view) judged by a text test.
struct TextMatcher {
  enum class Test { Substring, Prefix, Suffix, Regex };
  Test test;
  std::string pattern;

  std::string describe() const;
  bool match(std::string_view value, std::string& why) const;
  template <class T>
  requires detail::ComparedAsText<T> &&
      (!std::is_same_v<T, std::string_view>)bool match(const T& value, std::string& why) const {
    return match(std::string_view(value), why);
  }
};
inline TextMatcher has_substr(std::string_view part) {
  return {TextMatcher::Test::Substring, std::string(part)};
}
inline TextMatcher starts_with(std::string_view prefix) {
  return {TextMatcher::Test::Prefix, std::string(prefix)};
}
inline TextMatcher ends_with(std::string_view suffix) {
  return {TextMatcher::Test::Suffix, std::string(suffix)};
}
// The whole text matches the ECMAScript regular expression (std::regex);
// an invalid expression fails the check that uses it, saying why.
inline TextMatcher matches_regex(std::string_view expression) {
  return {TextMatcher::Test::Regex, std::string(expression)};
}

// Whatever `function(value)` accepts, described by `description`.
template <class F>
struct Predicate {
  F function;
  std::string description;

  std::string describe() const { return description; }
  template <class T>
  requires std::is_invocable_r_v<bool, const F&, const T&>
  bool match(const T& value, std::string&) const { return static_cast<bool>(function(value)); }
};
template <class F>
Predicate<std::decay_t<F>> predicate(F&& function, std::string_view description) {
  return {std::forward<F>(function), std::string(description)};
}

}  // namespace itest
