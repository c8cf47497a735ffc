#include "runner/library/call_text.h"

#include <gtest/gtest.h>

namespace runner {
namespace {

// The column is that of the call's opening parenthesis (GCC) or of the start of its name (Clang).
TEST(CallAsWritten, FindsTheWholeCallFromEitherColumn) {
  const struct {
    std::string_view source;
    unsigned line;
    unsigned column;
    std::optional<std::string> call;
  } cases[] = {
      {"  itest::check_eq(a, b);\n", 1, 18, "itest::check_eq(a, b)"},
      {"  itest::check_eq(a, b);\n", 1, 3, "itest::check_eq(a, b)"},
      {"x;\n  check_eq(cache.keys(), Keys{\"d\", \"b\"}); // (\n", 2, 11,
       R"(check_eq(cache.keys(), Keys{"d", "b"}))"},
      {"obj->get<std::pair<int, int>>(\")\", ')', f(1'000));", 1, 30,
       R"x(obj->get<std::pair<int, int>>(")", ')', f(1'000)))x"},
      {"obj->get<std::pair<int, int>>(x);", 1, 1, "obj->get<std::pair<int, int>>(x)"},
      {"  itest::expect(R\"(a ) b)\" == s /* ) */, \"n\");", 1, 16,
       "itest::expect(R\"(a ) b)\" == s /* ) */, \"n\")"},
      // Continuation lines keep their place under the call's first line.
      {"    itest::check_eq(parse(rows),\r\n                    expected);\n", 1, 20,
       "itest::check_eq(parse(rows),\n" + std::string(22, ' ') + "expected)"},
      {"check(\n1,\n2,\n3,\n4,\n5,\n6);", 1, 6,
       "check(\n      1,\n      2,\n      3,\n      4,\n      5,\n      ..."},
      // No call there: nothing rather than a guess.
      {"  int x = 1;\n", 1, 3, std::nullopt},
      {"  check(a, \"unclosed);\n", 1, 8, std::nullopt},
      {"  check(a,\n", 1, 8, std::nullopt},
      {"check(a);", 2, 1, std::nullopt},
      {"check(a);", 1, 40, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(call_as_written(c.source, c.line, c.column), c.call) << c.source;
  }
}

// This file, found from the project root above the program: the call below is shown.
TEST(FailingCallLine, ShowsTheCallFromItsSourceFile) {
  const itest::SourceLocation where = itest::SourceLocation::current();
  EXPECT_EQ(failing_call_line(where), "\n  at: itest::SourceLocation::current()");
}

}  // namespace
}  // namespace runner
