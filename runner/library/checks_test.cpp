/*
 * Runs check functions inside lambdas and compares the text of the panic they raise, so wording,
 * spacing and value formatting are all pinned down. `failure_of` turns a lambda into its panic
 * message or a fixed "(no panic)", which lets one table hold the failing checks and one test the
 * passing ones. The small local types cover values whose printing depends on what the type offers.
 * The last test catches the panic itself, because the position it carries is not part of the
 * message.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "itest/checks.h"
#include "itest/context.h"
#include "runner/test_support.h"

namespace {

// An aggregate with equality but no `operator<<`: a failed check prints it from its members, so a
// value of 1 appears as `{1}`.
struct WithoutStreamOperator {
  int value = 0;
  bool operator==(const WithoutStreamOperator&) const = default;
};

struct Streamed {
  int value = 0;
  bool operator==(const Streamed&) const = default;
};
// Takes precedence over printing by members: `Streamed{1}` reads `Streamed#1`, not `{1}`. It
// stands in the same namespace as the type so that argument-dependent lookup finds it from the
// printing code.
std::ostream& operator<<(std::ostream& out, const Streamed& s) {
  return out << "Streamed#" << s.value;
}

// No enumerator has the value 7, which the table casts to this type to show the number printed
// where a name would be.
enum class Colour { Red = 1, Green = 2 };

// The message of the panic that `call` raises, or "(no panic)"; the failing call's own text
// is judged by its own tests.
std::string failure_of(const std::function<void()>& call) {
  return runner::testing_support::without_call_text(runner::testing_support::panic_message_of(call));
}

TEST(Checks, FailuresShowBothValues) {
  struct Case {
    std::function<void()> check;
    std::string message;
  };
  // Mixed types are compared by their mathematical value: `check_lt(0u, -1)` must fail, though the
  // built-in `<` would convert -1 to a huge unsigned number and pass. The relative tolerance is
  // scaled by the larger magnitude: 0.01 times 103 gives the 1.03 shown, and the difference of 3
  // exceeds it.
  const std::vector<Case> cases = {
      {[] { itest::check(false); }, "check failed: condition is false"},
      {[] { itest::check(1 > 2, "one is not more"); }, "check failed: condition is false: one is not more"},
      {[] { itest::check_eq(1, 2); }, "check failed: left == right\n  left: 1\n right: 2"},
      {[] { itest::check_ne(-3, -3L); }, "check failed: left != right\n  left: -3\n right: -3"},
      {[] { itest::check_lt(0u, -1); }, "check failed: left < right\n  left: 0\n right: -1"},
      {[] { itest::check_le(3.5, 0.1 + 0.2); },
       "check failed: left <= right\n  left: 3.5\n right: 0.30000000000000004"},
      {[] { itest::check_gt(1e300, 2e300); }, "check failed: left > right\n  left: 1e+300\n right: 2e+300"},
      {[] { itest::check_ge(std::string("a\"b\\c\nd\te\x01"), "z"); },
       "check failed: left >= right\n  left: \"a\\\"b\\\\c\\nd\\te\\x01\"\n right: \"z\""},
      {[] { itest::check_eq("gr\xC3\xBC\xC3\x9F", std::string_view("gruss"), "names differ"); },
       "check failed: left == right: names differ\n  left: \"gr\xC3\xBC\xC3\x9F\"\n right: \"gruss\""},
      {[] { itest::check_eq('x', '\''); }, "check failed: left == right\n  left: 'x'\n right: '\\''"},
      {[] { itest::check_eq(true, false); }, "check failed: left == right\n  left: true\n right: false"},
      {[] {
         itest::check_eq(std::vector<int>{1, 2}, std::vector<int>{1, 3});
       },
       "check failed: left == right\n  left: [1, 2]\n right: [1, 3]"},
      {[] {
         // A map prints as a list of parenthesised pairs, an empty one as `[]`.
         itest::check_eq(std::map<std::string, int>{{"k", 1}}, std::map<std::string, int>{});
       },
       "check failed: left == right\n  left: [(\"k\", 1)]\n right: []"},
      {[] { itest::check_eq(Streamed{1}, Streamed{2}); },
       "check failed: left == right\n  left: Streamed#1\n right: Streamed#2"},
      {[] { itest::check_eq(WithoutStreamOperator{1}, WithoutStreamOperator{2}); },
       "check failed: left == right\n  left: {1}\n right: {2}"},
      {[] { itest::check_eq(Colour::Red, static_cast<Colour>(7)); },
       "check failed: left == right\n  left: (anonymous namespace)::Colour::Red\n right: (anonymous "
       "namespace)::Colour(7)"},
      {[] { itest::check_throws([] {}); }, "check failed: expected an exception, nothing was thrown"},
      {[] { itest::check_throws<std::out_of_range>([] { throw std::runtime_error("late"); }); },
       "check failed: expected an exception of type `std::out_of_range`, got `std::runtime_error` (late)"},
      {[] { itest::check_near_relative(100.0, 103.0, 0.01, "drift"); },
       "check failed: |left - right| <= relative tolerance: drift\n       left: 100\n      right: 103\n"
       " difference: 3\n  tolerance: 1.03"},
      {[] { itest::check_throws([] { throw 42; }, "text"); },
       "check failed: expected an exception whose message contains \"text\", got `int`"},
      {[] { itest::check_throws([] {}, "text"); }, "check failed: expected an exception, nothing was thrown"},
      {[] { itest::check_eq(std::filesystem::path("a/b"), std::filesystem::path("a")); },
       "check failed: left == right\n  left: \"a/b\"\n right: \"a\""},
      {[] {
         // Both contexts need a name: a temporary would close at the end of its own statement,
         // before the check gathers the open ones. They are listed outermost first, so `row`
         // precedes `name`.
         auto c = itest::context("row", 2);
         auto d = itest::context("name", std::string("x"));
         itest::check(false);
       },
       "check failed: condition is false\n  row: 2\n  name: \"x\""},
      {[] { itest::check_nothrow([] { throw 42; }, "parsing"); },
       "check failed: expected no exception, got `int`: parsing"},
      {[] { itest::check_nothrow([] { itest::panic("left: 1\n right: 2"); }); },
       "check failed: expected no exception, got `itest::Panic` (left: 1\n right: 2)"},
  };
  for (const auto& c : cases) EXPECT_EQ(failure_of(c.check), c.message);
}

TEST(Checks, PassingChecksDoNotPanic) {
  // The first check to panic ends the lambda, and its message then takes the place of "(no panic)"
  // in the comparison, which tells which one failed.
  EXPECT_EQ(failure_of([] {
              itest::check(true);
              itest::check_eq("abc", std::string("abc"));
              itest::check_eq("abc", "abc");  // compared as text, not as pointers
              itest::check_lt(-1, 0u);        // mathematical order across signedness
              itest::check_eq(std::size_t{3}, 3);
              // Exact comparison: in binary floating point the sum is about 5.6e-17 above 0.3. The
              // `check_near` below accepts the same pair because its tolerance is 1e-15.
              itest::check_ne(0.1 + 0.2, 0.3);
              itest::check_throws([] { throw std::logic_error("x"); });
              // A class derived from the expected one is accepted, as a catch clause would.
              itest::check_throws<std::logic_error>([] { throw std::invalid_argument("derived"); });
              // The panic of a failed check is an exception like others, so the outer check
              // passes.
              itest::check_throws([] { itest::check(false); });
              itest::check_nothrow([] {});
              itest::check_near(0.1 + 0.2, 0.3, 1e-15);
              itest::check_near_relative(1e9, 1e9 + 1, 1e-6);
              itest::check_throws<std::invalid_argument>([] { throw std::invalid_argument("bad digit"); },
                                                         "digit");
              itest::check_throws([] { itest::check_eq(1, 2); }, "left: 1");
            }),
            "(no panic)");
}

TEST(Checks, RecordTheCallersPosition) {
  std::uint_least32_t line = 0;
  try {
    // The check must stay on the line directly below, since its line is computed as this one plus
    // 1.
    line = itest::SourceLocation::current().line() + 1;
    itest::check_eq(1, 2);
  } catch (const itest::Panic& panic) {
    EXPECT_EQ(panic.location().line(), line);
    // GCC gives the column of the call's `(`, Clang's column builtin the
    // column where the call starts.
#if !__has_builtin(__builtin_COLUMN)
    EXPECT_EQ(panic.location().column(), 20u);
#else
    // Four spaces of indentation put the name at column 5, and the fifteen characters of
    // `itest::check_eq` put the parenthesis at column 20, so reformatting the call changes these
    // numbers.
    EXPECT_EQ(panic.location().column(), 5u);
#endif
  }
  EXPECT_NE(line, 0u);
}

}  // namespace
