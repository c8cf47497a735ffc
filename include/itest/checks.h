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
// The non-fatal forms (itest::expect_eq, ...) are in itest/expectations.h.
#pragma once

#include <cmath>
#include <concepts>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "itest/first_difference.h"
#include "itest/panic.h"
#include "itest/relations.h"
#include "itest/source_location.h"
#include "itest/value_text.h"

namespace itest {

namespace detail {

// "check failed: {what}", then ": {note}" when a note is given.
std::string failure_heading(std::string_view what, std::string_view note);
// "`{type}` ({message})" for the exception being handled; call in a catch block.
std::string current_exception_description();
// The message of the exception being handled, when it carries text.
std::optional<std::string> current_exception_text();
// A failed check: a panic, or for an expectation a failure that the test
// reports at its end. Its message gains the failing call as the source file
// has it, when that file can be read.
enum class OnFailure : bool { Panic, Record };
void fail(OnFailure on_failure, std::string message, SourceLocation where);
[[noreturn]] void fail_check(std::string message, SourceLocation where);

template <class Op, class L, class R>
void check_relation(OnFailure on_failure, const L& left, const R& right, std::string_view note,
                    SourceLocation where) {
  // The public check has said why in one static_assert; nothing more to add.
  if constexpr (Comparable<L, R, typename Op::Relation>) {
    if (relation_holds<Op>(left, right)) return;
    std::string message = failure_heading("left " + std::string(Op::symbol) + " right", note) +
                          "\n  left: " + value_text(left) + "\n right: " + value_text(right);
    const std::string difference = first_difference(left, right, {"  left", " right"});
    if (!difference.empty()) message += "\n" + difference;
    fail(on_failure, std::move(message), where);
  }
}

// |left - right| <= tolerance; the failure shows the difference too.
void check_near_values(OnFailure on_failure, double left, double right, double tolerance,
                       std::string_view what, std::string_view note, SourceLocation where);

}  // namespace detail

inline void check(bool condition, std::string_view note = {},
                  SourceLocation where = SourceLocation::current()) {
  if (!condition) detail::fail_check(detail::failure_heading("condition is false", note), where);
}

template <class L, class R>
void check_eq(const L& left, const R& right, std::string_view note = {},
              SourceLocation where = SourceLocation::current()) {
  static_assert(detail::Comparable<L, R, detail::Equal::Relation>,
                "itest::check_eq: values of these two types cannot be compared with ==");
  detail::check_relation<detail::Equal>(detail::OnFailure::Panic, left, right, note, where);
}

template <class L, class R>
void check_ne(const L& left, const R& right, std::string_view note = {},
              SourceLocation where = SourceLocation::current()) {
  static_assert(detail::Comparable<L, R, detail::NotEqual::Relation>,
                "itest::check_ne: values of these two types cannot be compared with !=");
  detail::check_relation<detail::NotEqual>(detail::OnFailure::Panic, left, right, note, where);
}

template <class L, class R>
void check_lt(const L& left, const R& right, std::string_view note = {},
              SourceLocation where = SourceLocation::current()) {
  static_assert(detail::Comparable<L, R, detail::Less::Relation>,
                "itest::check_lt: values of these two types cannot be compared with <");
  detail::check_relation<detail::Less>(detail::OnFailure::Panic, left, right, note, where);
}

template <class L, class R>
void check_le(const L& left, const R& right, std::string_view note = {},
              SourceLocation where = SourceLocation::current()) {
  static_assert(detail::Comparable<L, R, detail::LessEqual::Relation>,
                "itest::check_le: values of these two types cannot be compared with <=");
  detail::check_relation<detail::LessEqual>(detail::OnFailure::Panic, left, right, note, where);
}

template <class L, class R>
void check_gt(const L& left, const R& right, std::string_view note = {},
              SourceLocation where = SourceLocation::current()) {
  static_assert(detail::Comparable<L, R, detail::Greater::Relation>,
                "itest::check_gt: values of these two types cannot be compared with >");
  detail::check_relation<detail::Greater>(detail::OnFailure::Panic, left, right, note, where);
}

template <class L, class R>
void check_ge(const L& left, const R& right, std::string_view note = {},
              SourceLocation where = SourceLocation::current()) {
  static_assert(detail::Comparable<L, R, detail::GreaterEqual::Relation>,
                "itest::check_ge: values of these two types cannot be compared with >=");
  detail::check_relation<detail::GreaterEqual>(detail::OnFailure::Panic, left, right, note, where);
}

// Passes when |left - right| <= tolerance.
inline void check_near(double left, double right, double tolerance, std::string_view note = {},
                       SourceLocation where = SourceLocation::current()) {
  detail::check_near_values(detail::OnFailure::Panic, left, right, tolerance, "|left - right| <= tolerance",
                            note, where);
}

// Passes when |left - right| <= fraction * max(|left|, |right|).
inline void check_near_relative(double left, double right, double fraction, std::string_view note = {},
                                SourceLocation where = SourceLocation::current()) {
  detail::check_near_values(detail::OnFailure::Panic, left, right,
                            fraction * std::fmax(std::fabs(left), std::fabs(right)),
                            "|left - right| <= relative tolerance", note, where);
}

namespace detail {

// Runs `code` and passes when it throws an `Exception` (anything, for void)
// whose message `message_ok` accepts; `message_wanted` says what that is
// ("contains \"x\""), empty when any message will do.
template <class Exception, class Code, class MessageCheck>
void check_thrown(Code&& code, std::string_view message_wanted, const MessageCheck& message_ok,
                  SourceLocation where) {
  const std::string expected =
      std::is_void_v<Exception>
          ? std::string("an exception")
          : "an exception of type `" + detail::readable_type_name(typeid(Exception)) + "`";
  const auto check_message = [&] {
    if (message_wanted.empty() || message_ok(detail::current_exception_text())) return;
    detail::fail_check(
        detail::failure_heading("expected " + expected + " whose message " + std::string(message_wanted) +
                                    ", got " + detail::current_exception_description(),
                                {}),
        where);
  };
  try {
    std::forward<Code>(code)();
  } catch (const std::conditional_t<std::is_void_v<Exception>, Panic, Exception>&) {
    check_message();
    return;
  } catch (...) {
    if constexpr (std::is_void_v<Exception>) {
      check_message();
      return;
    }
    detail::fail_check(detail::failure_heading(
                           "expected " + expected + ", got " + detail::current_exception_description(), {}),
                       where);
  }
  detail::fail_check(detail::failure_heading("expected " + expected + ", nothing was thrown", {}), where);
}

}  // namespace detail

// Passes when `code()` throws an `Exception` (anything, for the default)
// whose message contains `text` (any message, for an empty text). A matcher
// on the message instead of the text is in itest/matchers.h.
template <class Exception = void, class Code>
void check_throws(Code&& code, std::string_view text = {}, SourceLocation where = SourceLocation::current()) {
  detail::check_thrown<Exception>(
      std::forward<Code>(code), text.empty() ? std::string() : "contains " + value_text(text),
      [&](const std::optional<std::string>& message) {
        return message && message->find(text) != std::string::npos;
      },
      where);
}

template <class Code>
void check_nothrow(Code&& code, std::string_view note = {},
                   SourceLocation where = SourceLocation::current()) {
  try {
    std::forward<Code>(code)();
  } catch (...) {
    detail::fail_check(detail::failure_heading(
                           "expected no exception, got " + detail::current_exception_description(), note),
                       where);
  }
}

}  // namespace itest
