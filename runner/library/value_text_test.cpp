/*
 * Pins the exact text that value_text gives for a value and that check_eq puts in its panic
 * message when two values differ. The types at the top cover the routes through the formatting: by
 * fields, by enumerator name, by number, by type name and by a stream operator of their own. The
 * first test compares value_text results directly; the second catches each panic through
 * failure_of and compares the whole message.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "itest/checks.h"
#include "runner/test_support.h"

namespace {

enum class Colour : std::uint8_t { Red, Green = 200 };
// With no fixed underlying type, -3 gives this enum the range -4 to 3, which makes the cast of -2
// below a valid value without a name.
enum Plain { kFirst = -3 };
namespace deep {
enum class Wide : std::int64_t { Far = 1LL << 40, Near = -128 };
}  // namespace deep

struct Point {
  int x;
  int y;
};
// Nests other cases: text is quoted, corners recurse into Point, and a filled optional shows as
// its value alone.
struct Shape {
  std::string name;
  std::vector<Point> corners;
  std::optional<Colour> colour;
  std::string_view tag;
};
struct Empty {};
struct Base {
  int b;
};
struct Derived : Base {
  int d;
};
struct WithReference {
  int& r;
};
enum Streamed { kStreamed };
// The type's own operator wins over the enumerator name: kStreamed shows as streamed.
std::ostream& operator<<(std::ostream& out, Streamed) {
  return out << "streamed";
}

TEST(ValueText, ShowsAggregatesFieldByFieldAndEnumerationsByName) {
  int seven = 7;
  const std::vector<std::pair<std::string, std::string>> cases = {
      {itest::value_text(Point{1, -2}), "{1, -2}"},
      {itest::value_text(Shape{"tri", {{0, 0}, {1, 2}}, Colour::Green, "t"}),
       "{\"tri\", [{0, 0}, {1, 2}], (anonymous namespace)::Colour::Green, \"t\"}"},
      {itest::value_text(std::map<int, Point>{{1, {2, 3}}}), "[(1, {2, 3})]"},
      {itest::value_text(Empty{}), "{}"},
      // Fields a binding cannot take whole: the type's name, as before.
      {itest::value_text(Derived{{1}, 2}), "<(anonymous namespace)::Derived>"},
      {itest::value_text(WithReference{seven}), "<(anonymous namespace)::WithReference>"},
      {itest::value_text(Colour::Red), "(anonymous namespace)::Colour::Red"},
      {itest::value_text(static_cast<Colour>(201)), "(anonymous namespace)::Colour(201)"},
      {itest::value_text(kFirst), "(anonymous namespace)::Plain::kFirst"},
      {itest::value_text(static_cast<Plain>(-2)), "(anonymous namespace)::Plain(-2)"},
      {itest::value_text(kStreamed), "streamed"},
      {itest::value_text(deep::Wide::Near), "(anonymous namespace)::deep::Wide::Near"},
      // Beyond the scanned values: the number.
      {itest::value_text(deep::Wide::Far), "(anonymous namespace)::deep::Wide(1099511627776)"},
  };
  // EXPECT_EQ carries on after a mismatch, so one run reports every wrong case.
  for (const auto& [shown, expected] : cases) EXPECT_EQ(shown, expected);
}

// The message of the panic that `call` raises, or "(no panic)", without the
// failing call's text, which has tests of its own.
std::string failure_of(const std::function<void()>& call) {
  return runner::testing_support::without_call_text(runner::testing_support::panic_message_of(call));
}

TEST(ValueText, LongTextAndLargerContainersShowWhereTheyFirstDiffer) {
  // 70 dashes and the 10 characters of "as written" put the comma at index 80. The excerpt holds
  // 12 characters before it and 12 from it on.
  const std::string line(70, '-');
  const std::string left = line + "as written, with a comma" + line;
  const std::string right = line + "as written; with a comma" + line;
  EXPECT_EQ(failure_of([&] { itest::check_eq(left, right); }),
            "check failed: left == right\n  left: \"" + left + "\"\n right: \"" + right +
                "\"\nfirst difference at index 80:\n  left: ...\"--as written, with a com\"...\n"
                " right: ...\"--as written; with a com\"...");
  // A prefix differs where the shorter ends.
  EXPECT_EQ(failure_of([&] { itest::check_eq(line + line, line); }),
            "check failed: left == right\n  left: \"" + line + line + "\"\n right: \"" + line +
                "\"\nfirst difference at index 70:\n  left: ...\"------------------------\"...\n"
                " right: ...\"------------\"");
  // Short text and small containers show nothing more.
  EXPECT_EQ(failure_of([] { itest::check_eq(std::string("ab"), "ac"); }),
            "check failed: left == right\n  left: \"ab\"\n right: \"ac\"");
  EXPECT_EQ(failure_of([] {
              itest::check_eq(std::vector<int>{1, 2}, std::vector<int>{1, 3});
            }),
            "check failed: left == right\n  left: [1, 2]\n right: [1, 3]");
  // Elements 0 to 5 agree. The excerpt shows three elements before the difference and up to four
  // from it on; the right side ends after two, so no dots follow.
  EXPECT_EQ(
      failure_of([] {
        itest::check_eq(std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9},
                        std::vector<int>{0, 1, 2, 3, 4, 5, 0, 7});
      }),
      "check failed: left == right\n  left: [0, 1, 2, 3, 4, 5, 6, 7, 8, 9]\n right: [0, 1, 2, 3, 4, 5, 0, "
      "7]\n"
      "first difference at element #6:\n  left: [..., 3, 4, 5, 6, 7, 8, 9]\n right: [..., 3, 4, 5, 0, 7]");
  // With nothing before element 0, the leading dots go, and dots after the fourth element mark the
  // rest.
  EXPECT_EQ(
      failure_of([] {
        itest::check_eq(std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, std::vector<int>{9, 1, 2, 3, 4, 5});
      }),
      "check failed: left == right\n  left: [0, 1, 2, 3, 4, 5, 6, 7, 8, 9]\n right: [9, 1, 2, 3, 4, 5]\n"
      "first difference at element #0:\n  left: [0, 1, 2, 3, ...]\n right: [9, 1, 2, 3, ...]");
}

}  // namespace
