// The relations that checks and matchers compare by: integers of different
// signedness by their mathematical values (-1 is less than 0u), text as text
// (also a string literal with another, not as pointers), anything else by
// its own operator.
#pragma once

#include <concepts>
#include <functional>
#include <string_view>
#include <type_traits>
#include <utility>

#include "itest/value_text.h"

namespace itest::detail {

template <class T>
concept PlainInteger = std::integral<T> && !std::same_as<T, bool> && !CharType<T>;

// Text compares as text, also a string literal with another (not as pointers).
template <class T>
concept ComparedAsText = std::convertible_to<const T&, std::string_view> && !std::is_pointer_v<T>;

template <class L, class R, class Relation>
concept Comparable = (PlainInteger<L> && PlainInteger<R>) || (ComparedAsText<L> && ComparedAsText<R>) ||
                     requires(const L& left, const R& right, Relation relation) {
  { relation(left, right) } -> std::convertible_to<bool>;
};

struct Equal {
  static constexpr std::string_view symbol = "==";
  static constexpr std::string_view words = "is equal to ";
  static bool integers(auto a, auto b) { return std::cmp_equal(a, b); }
  using Relation = std::equal_to<>;
};
struct NotEqual {
  static constexpr std::string_view symbol = "!=";
  static constexpr std::string_view words = "is not equal to ";
  static bool integers(auto a, auto b) { return std::cmp_not_equal(a, b); }
  using Relation = std::not_equal_to<>;
};
struct Less {
  static constexpr std::string_view symbol = "<";
  static constexpr std::string_view words = "is less than ";
  static bool integers(auto a, auto b) { return std::cmp_less(a, b); }
  using Relation = std::less<>;
};
struct LessEqual {
  static constexpr std::string_view symbol = "<=";
  static constexpr std::string_view words = "is at most ";
  static bool integers(auto a, auto b) { return std::cmp_less_equal(a, b); }
  using Relation = std::less_equal<>;
};
struct Greater {
  static constexpr std::string_view symbol = ">";
  static constexpr std::string_view words = "is greater than ";
  static bool integers(auto a, auto b) { return std::cmp_greater(a, b); }
  using Relation = std::greater<>;
};
struct GreaterEqual {
  static constexpr std::string_view symbol = ">=";
  static constexpr std::string_view words = "is at least ";
  static bool integers(auto a, auto b) { return std::cmp_greater_equal(a, b); }
  using Relation = std::greater_equal<>;
};

// Whether `left Op right`: integers by their mathematical values, text as text.
template <class Op, class L, class R>
bool relation_holds(const L& left, const R& right) {
  if constexpr (PlainInteger<L> && PlainInteger<R>) {
    return Op::integers(left, right);
  } else if constexpr (ComparedAsText<L> && ComparedAsText<R>) {
    return typename Op::Relation{}(std::string_view(left), std::string_view(right));
  } else {
    return static_cast<bool>(typename Op::Relation{}(left, right));
  }
}

}  // namespace itest::detail
