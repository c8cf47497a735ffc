// Checks record the position of their caller and, when they fail, panic
// (see itest/panic.h) with a message that shows the values involved:
//
//   itest::check_eq(0.1 + 0.2, 0.3);
//
//   check failed: left == right
//     left: 0.30000000000000004
//    right: 0.3
//
// Values are shown as itest::value_text shows them. Integers of different
// signedness compare by their mathematical values (-1 is less than 0u).
// Each check takes an optional note, added to the failure's first line.
#pragma once

#include <concepts>
#include <functional>
#include <source_location>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "itest/panic.h"
#include "itest/value_text.h"

namespace itest {

namespace detail {

// "check failed: {what}", then ": {note}" when a note is given.
std::string failure_heading(std::string_view what, std::string_view note);
// "`{type}` ({message})" for the exception being handled; call in a catch block.
std::string current_exception_description();

template <class T>
concept PlainInteger = std::integral<T> && !std::same_as<T, bool> && !CharType<T>;

// Text compares as text, also a string literal with another (not as pointers).
template <class T>
concept ComparedAsText = std::convertible_to<const T&, std::string_view> && !std::is_pointer_v<T>;

template <class L, class R>
void check_relation(std::string_view symbol, const L& left, const R& right, auto integer_relation,
                    auto relation, std::string_view note, std::source_location where) {
  bool holds = false;
  if constexpr (PlainInteger<L> && PlainInteger<R>) {
    holds = integer_relation(left, right);
  } else if constexpr (ComparedAsText<L> && ComparedAsText<R>) {
    holds = relation(std::string_view(left), std::string_view(right));
  } else {
    holds = relation(left, right);
  }
  if (holds) return;
  panic(failure_heading("left " + std::string(symbol) + " right", note) + "\n  left: " + value_text(left) +
            "\n right: " + value_text(right),
        where);
}

}  // namespace detail

inline void check(bool condition, std::string_view note = {},
                  std::source_location where = std::source_location::current()) {
  if (!condition) panic(detail::failure_heading("condition is false", note), where);
}

template <class L, class R>
void check_eq(const L& left, const R& right, std::string_view note = {},
              std::source_location where = std::source_location::current()) {
  detail::check_relation(
      "==", left, right, [](auto a, auto b) { return std::cmp_equal(a, b); }, std::equal_to<>{}, note, where);
}

template <class L, class R>
void check_ne(const L& left, const R& right, std::string_view note = {},
              std::source_location where = std::source_location::current()) {
  detail::check_relation(
      "!=", left, right, [](auto a, auto b) { return std::cmp_not_equal(a, b); }, std::not_equal_to<>{}, note,
      where);
}

template <class L, class R>
void check_lt(const L& left, const R& right, std::string_view note = {},
              std::source_location where = std::source_location::current()) {
  detail::check_relation(
      "<", left, right, [](auto a, auto b) { return std::cmp_less(a, b); }, std::less<>{}, note, where);
}

template <class L, class R>
void check_le(const L& left, const R& right, std::string_view note = {},
              std::source_location where = std::source_location::current()) {
  detail::check_relation(
      "<=", left, right, [](auto a, auto b) { return std::cmp_less_equal(a, b); }, std::less_equal<>{}, note,
      where);
}

template <class L, class R>
void check_gt(const L& left, const R& right, std::string_view note = {},
              std::source_location where = std::source_location::current()) {
  detail::check_relation(
      ">", left, right, [](auto a, auto b) { return std::cmp_greater(a, b); }, std::greater<>{}, note, where);
}

template <class L, class R>
void check_ge(const L& left, const R& right, std::string_view note = {},
              std::source_location where = std::source_location::current()) {
  detail::check_relation(
      ">=", left, right, [](auto a, auto b) { return std::cmp_greater_equal(a, b); }, std::greater_equal<>{},
      note, where);
}

// Passes when `code()` throws an `Exception` (anything, for the default).
template <class Exception = void, class Code>
void check_throws(Code&& code, std::string_view note = {},
                  std::source_location where = std::source_location::current()) {
  const std::string expected =
      std::is_void_v<Exception>
          ? std::string("an exception")
          : "an exception of type `" + detail::readable_type_name(typeid(Exception)) + "`";
  try {
    std::forward<Code>(code)();
  } catch (const std::conditional_t<std::is_void_v<Exception>, Panic, Exception>&) {
    return;
  } catch (...) {
    if constexpr (std::is_void_v<Exception>) return;
    panic(detail::failure_heading("expected " + expected + ", got " + detail::current_exception_description(),
                                  note),
          where);
  }
  panic(detail::failure_heading("expected " + expected + ", nothing was thrown", note), where);
}

template <class Code>
void check_nothrow(Code&& code, std::string_view note = {},
                   std::source_location where = std::source_location::current()) {
  try {
    std::forward<Code>(code)();
  } catch (...) {
    panic(detail::failure_heading("expected no exception, got " + detail::current_exception_description(),
                                  note),
          where);
  }
}

}  // namespace itest
