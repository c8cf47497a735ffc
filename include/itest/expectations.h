// Non-fatal checks: a failing expectation is recorded and the body goes on;
// the test fails at its end with every failure listed in order.
//
//   itest::expect_eq(parse("1"), 1);
//   itest::expect_near(mean(samples), 2.5, 1e-9);
//   itest::expect(list.empty(), "nothing left over");
//
// They take the same arguments as their itest::check_* counterparts. Outside
// a registered test body (a test of a constant table, a thread the test
// started) nobody collects them, and they fail at once as a check does.
#pragma once

#include <cmath>
#include <string_view>

#include "itest/checks.h"
#include "itest/source_location.h"
#include "itest/test_result.h"

namespace itest {

inline void expect(bool condition, std::string_view note = {},
                   SourceLocation where = SourceLocation::current()) {
  if (!condition)
    detail::fail(detail::OnFailure::Record, detail::failure_heading("condition is false", note), where);
}

template <class L, class R>
void expect_eq(const L& left, const R& right, std::string_view note = {},
               SourceLocation where = SourceLocation::current()) {
  static_assert(detail::Comparable<L, R, detail::Equal::Relation>,
                "itest::expect_eq: values of these two types cannot be compared with ==");
  detail::check_relation<detail::Equal>(detail::OnFailure::Record, left, right, note, where);
}

template <class L, class R>
void expect_ne(const L& left, const R& right, std::string_view note = {},
               SourceLocation where = SourceLocation::current()) {
  static_assert(detail::Comparable<L, R, detail::NotEqual::Relation>,
                "itest::expect_ne: values of these two types cannot be compared with !=");
  detail::check_relation<detail::NotEqual>(detail::OnFailure::Record, left, right, note, where);
}

template <class L, class R>
void expect_lt(const L& left, const R& right, std::string_view note = {},
               SourceLocation where = SourceLocation::current()) {
  static_assert(detail::Comparable<L, R, detail::Less::Relation>,
                "itest::expect_lt: values of these two types cannot be compared with <");
  detail::check_relation<detail::Less>(detail::OnFailure::Record, left, right, note, where);
}

template <class L, class R>
void expect_le(const L& left, const R& right, std::string_view note = {},
               SourceLocation where = SourceLocation::current()) {
  static_assert(detail::Comparable<L, R, detail::LessEqual::Relation>,
                "itest::expect_le: values of these two types cannot be compared with <=");
  detail::check_relation<detail::LessEqual>(detail::OnFailure::Record, left, right, note, where);
}

template <class L, class R>
void expect_gt(const L& left, const R& right, std::string_view note = {},
               SourceLocation where = SourceLocation::current()) {
  static_assert(detail::Comparable<L, R, detail::Greater::Relation>,
                "itest::expect_gt: values of these two types cannot be compared with >");
  detail::check_relation<detail::Greater>(detail::OnFailure::Record, left, right, note, where);
}

template <class L, class R>
void expect_ge(const L& left, const R& right, std::string_view note = {},
               SourceLocation where = SourceLocation::current()) {
  static_assert(detail::Comparable<L, R, detail::GreaterEqual::Relation>,
                "itest::expect_ge: values of these two types cannot be compared with >=");
  detail::check_relation<detail::GreaterEqual>(detail::OnFailure::Record, left, right, note, where);
}

inline void expect_near(double left, double right, double tolerance, std::string_view note = {},
                        SourceLocation where = SourceLocation::current()) {
  detail::check_near_values(detail::OnFailure::Record, left, right, tolerance, "|left - right| <= tolerance",
                            note, where);
}

namespace detail {

// A failure that another library reports (a mock library: a call nobody
// expected, an expectation left unmet), in that library's own words, after
// the file and line it names when it names one. The call of the adapter
// that hands it over is its position.
void fail_from_library(OnFailure on_failure, std::string_view message, const char* file, unsigned long line,
                       SourceLocation where = SourceLocation::current());

// Runs a test body with its expectations collected; at the end, a panic
// listing every failure (with the body's own panic last) when any failed.
TestResult run_with_expectations(TestResult (*call)(void* body), void* body);

template <class Call>
TestResult run_with_expectations(Call& call) {
  return run_with_expectations([](void* body) -> TestResult { return (*static_cast<Call*>(body))(); }, &call);
}

}  // namespace detail

}  // namespace itest
