/*
 * Checks matchers by the full text of the panic that a mismatch raises: the value, what was
 * expected and, where the matcher has one, the reason. A table pairs one `check_that` call per row
 * with the message `failure_of` should return, and `not_matched` assembles that message. Later
 * tests cover what the table can't: matchers kept and reused, a hand-written matcher, long texts,
 * expectations that record and go on, and matchers applied to exception messages.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "itest/expectations.h"
#include "itest/matchers.h"
#include "runner/test_support.h"

namespace {

// Has no stream operator, so it prints from its data members in declaration order, as `{"ann",
// 5}`. Adding or reordering members changes the expected texts and the field number in them.
struct Account {
  std::string owner;
  int balance;
  int doubled() const { return balance * 2; }
};

// The message of the panic that `call` raises, or "(no panic)", without the
// failing call's text, which has tests of its own.
std::string failure_of(const std::function<void()>& call) {
  return runner::testing_support::without_call_text(runner::testing_support::panic_message_of(call));
}

// `value` and `expected` arrive already printed, so strings carry their own quotes. An empty `why`
// leaves out the last line, as the real message does for a matcher without a reason: ("3", "is
// equal to 4") ends after the expected line.
std::string not_matched(const std::string& value, const std::string& expected, const std::string& why = "") {
  return "check failed: value does not match\n   value: " + value + "\nexpected: " + expected +
         (why.empty() ? "" : "\n     why: " + why);
}

using namespace itest;
// At namespace scope so that the table's lambdas can use it without capturing it.
const std::vector<int> kNumbers = {1, 2, 5};

// A plain value where a matcher could stand means equality, so `check_that(3, 4)` expects "is
// equal to 4". This holds inside other matchers too, as in `contains(7)` and `not_(3)`. Elements
// are numbered from zero in the reasons.
TEST(Matchers, MatchOrSayWhyNot) {
  struct Case {
    std::function<void()> check;
    std::string message;  // "(no panic)" for a match
  };
  // The unordered rows reach the three outcomes of `unpaired` in turn. With 5, 1, 3 the matcher
  // for 3 is reported, though element 2 has no match either, because matchers are examined first.
  // With 1, 1, at least 2, everything has some match, but elements 2 and 5 both need the last
  // matcher, so no pairing exists. With three times less than 3, each matcher accepts 1 and 2,
  // which leaves element #2 (5) as the one without a match.
  const std::vector<Case> cases = {
      {[] { check_that(3, eq(3)); }, "(no panic)"},
      {[] { check_that(3, 4); }, not_matched("3", "is equal to 4")},
      {[] { check_that(3u, ne(3)); }, not_matched("3", "is not equal to 3")},
      {[] { check_that(-1, lt(0u)); }, "(no panic)"},
      {[] { check_that(2, le(1)); }, not_matched("2", "is at most 1")},
      {[] { check_that(2, gt(2)); }, not_matched("2", "is greater than 2")},
      {[] { check_that(std::string("b"), ge("c")); }, not_matched("\"b\"", "is at least \"c\"")},
      {[] { check_that("abc", "abc"); }, "(no panic)"},
      {[] { check_that(0.1 + 0.2, near(0.3, 1e-9)); }, "(no panic)"},
      {[] { check_that(2, near(1.0, 0.5)); }, not_matched("2", "is within 0.5 of 1", "which is 1 away")},
      {[] { check_that(std::string(), is_empty()); }, "(no panic)"},
      {[] { check_that(kNumbers, is_empty()); }, not_matched("[1, 2, 5]", "is empty", "whose size is 3")},
      {[] { check_that(kNumbers, size_is(3)); }, "(no panic)"},
      {[] { check_that(kNumbers, size_is(lt(2))); },
       not_matched("[1, 2, 5]", "has a size that is less than 2", "whose size is 3")},
      {[] { check_that(kNumbers, contains(gt(4))); }, "(no panic)"},
      {[] { check_that(kNumbers, contains(7)); },
       not_matched("[1, 2, 5]", "has an element that is equal to 7")},
      {[] { check_that(kNumbers, each(all_of(gt(0), lt(4)))); },
       not_matched("[1, 2, 5]", "every element (is greater than 0) and (is less than 4)",
                   "whose element #2 (5) doesn't match, which fails (is less than 4)")},
      {[] { check_that(kNumbers, elements_are(1, lt(3), 5)); }, "(no panic)"},
      {[] { check_that(kNumbers, elements_are(1, 2)); },
       not_matched("[1, 2, 5]", "has 2 elements: #0 is equal to 1, #1 is equal to 2",
                   "which has 3 elements")},
      {[] { check_that(kNumbers, elements_are(1, 3, 5)); },
       not_matched("[1, 2, 5]", "has 3 elements: #0 is equal to 1, #1 is equal to 3, #2 is equal to 5",
                   "whose element #1 (2) doesn't match")},
      {[] { check_that(kNumbers, unordered_elements_are(5, lt(2), gt(1))); }, "(no panic)"},
      {[] { check_that(kNumbers, unordered_elements_are(5, 1, 3)); },
       not_matched("[1, 2, 5]",
                   "has 3 elements in any order: (is equal to 5), (is equal to 1), (is equal to 3)",
                   "where no element matches (is equal to 3)")},
      {[] { check_that(kNumbers, unordered_elements_are(1, 1, ge(2))); },
       not_matched("[1, 2, 5]",
                   "has 3 elements in any order: (is equal to 1), (is equal to 1), (is at least 2)",
                   "where no pairing gives each element a matcher of its own")},
      {[] { check_that(kNumbers, unordered_elements_are(lt(3), lt(3), lt(3))); },
       not_matched("[1, 2, 5]",
                   "has 3 elements in any order: (is less than 3), (is less than 3), (is less than 3)",
                   "whose element #2 (5) matches none of them")},
      {[] {
         // The parts are tested independently against the whole string, so the pieces they match
         // need not be adjacent or in order.
         check_that(std::string("hello world"),
                    all_of(has_substr("lo w"), starts_with("he"), ends_with("ld")));
       },
       "(no panic)"},
      {[] { check_that(std::string("hello"), has_substr("xy")); },
       not_matched("\"hello\"", "has substring \"xy\"")},
      {[] { check_that("hello", starts_with("el")); }, not_matched("\"hello\"", "starts with \"el\"")},
      {[] { check_that(std::string_view("hello"), ends_with("hell")); },
       not_matched("\"hello\"", "ends with \"hell\"")},
      {[] { check_that("a1b22", matches_regex("([a-z][0-9]+)+")); }, "(no panic)"},
      {[] { check_that("a1b22c", matches_regex("([a-z][0-9]+)+")); },
       not_matched("\"a1b22c\"", "matches regex \"([a-z][0-9]+)+\"")},
      {[] { check_that(4, any_of(1, gt(3))); }, "(no panic)"},
      {[] { check_that(2, any_of(1, gt(3))); },
       not_matched("2", "(is equal to 1) or (is greater than 3)", "which matches none of them")},
      {[] { check_that(2, not_(3)); }, "(no panic)"},
      {[] { check_that(std::vector<int>{}, not_(is_empty())); }, not_matched("[]", "not (is empty)")},
      {[] {
         check_that(Account{"ann", 5}, field(&Account::balance, 5));
       },
       "(no panic)"},
      {[] {
         // A name given first appears in both the description and the reason. The next row leaves
         // it out and gets "a field" and a number instead.
         check_that(Account{"ann", 5}, field("owner", &Account::owner, starts_with("b")));
       },
       not_matched("{\"ann\", 5}", "has field `owner` that starts with \"b\"",
                   "whose field `owner` (\"ann\") doesn't match")},
      {[] {
         // `balance` is the second member, hence #1 when counting from zero.
         check_that(Account{"ann", 5}, field(&Account::balance, gt(9)));
       },
       not_matched("{\"ann\", 5}", "has a field that is greater than 9", "whose field #1 (5) doesn't match")},
      {[] {
         // A property is a member function called on the value: a balance of 5 gives 10.
         check_that(Account{"ann", 5}, property(&Account::doubled, 10));
       },
       "(no panic)"},
      {[] {
         // The bound is strict, so the result of exactly 10 fails.
         check_that(Account{"ann", 5}, property("doubled()", &Account::doubled, lt(10)));
       },
       not_matched("{\"ann\", 5}", "has property `doubled()` that is less than 10",
                   "whose property `doubled()` (10) doesn't match")},
      {[] { check_that(std::optional<int>(4), optional_with(gt(3))); }, "(no panic)"},
      {[] { check_that(std::optional<int>(), optional_with(4)); },
       not_matched("nullopt", "has a value that is equal to 4", "which holds no value")},
      {[] { check_that(std::optional<std::vector<int>>(kNumbers), optional_with(each(lt(5)))); },
       not_matched("[1, 2, 5]", "has a value that every element is less than 5",
                   "whose value doesn't match, whose element #2 (5) doesn't match")},
      {[] { check_that(7, predicate([](int n) { return n % 2 == 1; }, "is odd")); }, "(no panic)"},
      {[] { check_that(8, predicate([](int n) { return n % 2 == 1; }, "is odd")); },
       not_matched("8", "is odd")},
      // Nested: which element, which field, which part failed.
      {[] {
         // The reason runs from the outside in, each level adding its part after a comma: first
         // the element, then its field. Ann's balance of 5 passes, so only element #1 is named.
         check_that(std::vector<Account>{{"ann", 5}, {"bob", -1}},
                    each(field("balance", &Account::balance, ge(0))));
       },
       not_matched(
           "[{\"ann\", 5}, {\"bob\", -1}]", "every element has field `balance` that is at least 0",
           "whose element #1 ({\"bob\", -1}) doesn't match, whose field `balance` (-1) doesn't match")},
      {[] {
         // A map's elements are pairs with a const key, which is why the expected pair spells out
         // `const std::string`.
         check_that(std::map<std::string, int>{{"a", 1}},
                    contains(std::pair<const std::string, int>("a", 1)));
       },
       "(no panic)"},
      {[] { check_that(1, gt(2), "a note"); },
       "check failed: value does not match: a note\n   value: 1\nexpected: is greater than 2"},
  };
  // `EXPECT_EQ` doesn't stop the loop, so one run reports every row that differs.
  for (const Case& c : cases) EXPECT_EQ(failure_of(c.check), c.message);
}

TEST(Matchers, AreValuesToKeepCombineAndWriteYourself) {
  // A matcher needs no base class: `describe` gives the expected text and `match` gives the
  // verdict, with the reason written to `why`.
  struct IsEven {
    std::string describe() const { return "is even"; }
    bool match(int value, std::string& why) const {
      if (value % 2 == 0) return true;
      // Set only on a mismatch. The enclosing matcher appends it to its own reason, so for 7 the
      // message ends in "which leaves 1".
      why = "which leaves " + std::to_string(value % 2);
      return false;
    }
  };
  // Combining yields an ordinary value: it is copied here, the copy is nested in `each`, and the
  // original is used again afterwards.
  const auto small_even = all_of(IsEven{}, lt(10));
  const auto copy = small_even;
  EXPECT_EQ(failure_of([&] {
              check_that(std::vector<int>{2, 4, 7}, each(copy));
            }),
            not_matched("[2, 4, 7]", "every element (is even) and (is less than 10)",
                        "whose element #2 (7) doesn't match, which fails (is even), which leaves 1"));
  // 12 is even, so the part named as failing is the second one, and `lt` adds no reason of its
  // own.
  EXPECT_EQ(failure_of([&] { check_that(12, small_even); }),
            not_matched("12", "(is even) and (is less than 10)", "which fails (is less than 10)"));
}

TEST(Matchers, LongTextShowsWhereItFirstDiffers) {
  // Ninety dots and one letter make 91 bytes, above the 80 up to which no difference is shown. The
  // letters differ at index 90, so the window starts at 78: leading dots for the cut, then twelve
  // bytes of the line and the letter. Nothing follows because the text ends there.
  const std::string line(90, '.');
  EXPECT_EQ(
      failure_of([&] { check_that(line + "x", line + "y"); }),
      not_matched(
          "\"" + line + "x\"", "is equal to \"" + line + "y\"",
          "first difference at index 90:\n   value: ...\"............x\"\nexpected: ...\"............y\""));
}

TEST(Matchers, ExpectThatRecordsAndGoesOn) {
  std::vector<std::string> seen;
  // Has to run under `run_with_expectations`, which installs the thread's list of failures.
  // Without a list the first `expect_that` would panic at once and "went on" would never be added.
  auto body = [&] {
    expect_that(1, 2);
    seen.push_back("went on");
    expect_that(std::string("ab"), has_substr("c"), "second");
    // Returning success doesn't hide the recorded failures: they still become one panic after the
    // body ends.
    return itest::TestResult::success();
  };
  const std::string message = failure_of([&] { (void)itest::detail::run_with_expectations(body); });
  // `rfind` with position 0 can only match at the very start, so this tests for a prefix.
  EXPECT_EQ(message.rfind("2 checks failed:\n", 0), 0u) << message;
  // The searched text starts with the colon that follows file, line and column, which keeps the
  // test independent of where the calls stand.
  EXPECT_NE(message.find(": check failed: value does not match\n   value: 1\n"), std::string::npos)
      << message;
  EXPECT_NE(message.find(": check failed: value does not match: second\n"), std::string::npos) << message;
  EXPECT_EQ(seen, std::vector<std::string>{"went on"});
}

TEST(Matchers, CheckThrowsTakesAMatcherOnTheMessage) {
  // The pattern has to cover the whole message: `.*` takes "bad digit", then come the space and
  // the 7.
  EXPECT_EQ(failure_of([] {
              check_throws<std::invalid_argument>([] { throw std::invalid_argument("bad digit 7"); },
                                                  all_of(starts_with("bad"), matches_regex(".* [0-9]")));
            }),
            "(no panic)");
  EXPECT_EQ(failure_of([] { check_throws([] { throw std::runtime_error("late"); }, starts_with("early")); }),
            "check failed: expected an exception whose message starts with \"early\", got "
            "`std::runtime_error` (late)");
  // With nothing thrown there is no message to match, so the matcher doesn't appear in the text.
  EXPECT_EQ(failure_of([] { check_throws([] {}, starts_with("early")); }),
            "check failed: expected an exception, nothing was thrown");
  // The type is judged before the message: an `int` is no `std::logic_error`, so the failure
  // speaks of the type and leaves out the substring.
  EXPECT_EQ(failure_of([] { check_throws<std::logic_error>([] { throw 1; }, has_substr("x")); }),
            "check failed: expected an exception of type `std::logic_error`, got `int`");
  // An invalid regular expression is the test's fault, not the value's: it says so.
  EXPECT_THROW(check_that("a", matches_regex("(")), std::invalid_argument);
}

}  // namespace
