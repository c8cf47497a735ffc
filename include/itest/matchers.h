// Checks by matchers: a matcher says what a value should be and, when it is
// not, why. Matchers are ordinary values: store them, combine them, write
// your own (see itest/matcher.h).
//
//   itest::check_that(words, itest::each(itest::starts_with("a")));
//
//   check failed: value does not match
//      value: ["ant", "bee"]
//   expected: every element starts with "a"
//        why: whose element #1 ("bee") doesn't match
//
// A plain value where a matcher is expected means itest::eq(value).
// check_that panics; expect_that records the failure and lets the body go on
// (see itest/expectations.h).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "itest/checks.h"
#include "itest/composite_matchers.h"
#include "itest/matcher.h"
#include "itest/range_matchers.h"
#include "itest/source_location.h"
#include "itest/value_matchers.h"

namespace itest {

namespace detail {

template <class M, class T>
inline constexpr bool kMatcherCanMatch = MatcherFor<M, T>;

template <class T, class M>
void check_match(OnFailure on_failure, const T& value, const M& matcher, std::string_view note,
                 SourceLocation where) {
  // The public check has said why in one static_assert; nothing more to add.
  if constexpr (MatcherFor<M, T>) {
    std::string why;
    if (matcher.match(value, why)) return;
    std::string message = failure_heading("value does not match", note) + "\n   value: " + value_text(value) +
                          "\nexpected: " + matcher.describe();
    if (!why.empty()) message += "\n     why: " + why;
    fail(on_failure, std::move(message), where);
  }
}

}  // namespace detail

template <class T, class M>
void check_that(const T& value, const M& matcher, std::string_view note = {},
                SourceLocation where = SourceLocation::current()) {
  static_assert(detail::kMatcherCanMatch<detail::MatcherOf<const M&>, T>,
                "itest::check_that: this matcher cannot match a value of this type");
  detail::check_match(detail::OnFailure::Panic, value, detail::as_matcher(matcher), note, where);
}

template <class T, class M>
void expect_that(const T& value, const M& matcher, std::string_view note = {},
                 SourceLocation where = SourceLocation::current()) {
  static_assert(detail::kMatcherCanMatch<detail::MatcherOf<const M&>, T>,
                "itest::expect_that: this matcher cannot match a value of this type");
  detail::check_match(detail::OnFailure::Record, value, detail::as_matcher(matcher), note, where);
}

// Passes when `code()` throws an `Exception` (anything, for the default)
// whose message the matcher accepts.
template <class Exception = void, class Code, Matcher M>
void check_throws(Code&& code, const M& message, SourceLocation where = SourceLocation::current()) {
  static_assert(detail::kMatcherCanMatch<M, std::string>,
                "itest::check_throws: this matcher cannot match an exception's message (a std::string)");
  if constexpr (MatcherFor<M, std::string>) {
    detail::check_thrown<Exception>(
        std::forward<Code>(code), message.describe(),
        [&](const std::optional<std::string>& text) {
          std::string why;
          return text && message.match(*text, why);
        },
        where);
  }
}

}  // namespace itest
