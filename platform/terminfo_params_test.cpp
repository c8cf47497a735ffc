/*
 * Checks expansion by running capability strings through expand_parameterized and comparing the
 * full output, then checks that malformed strings yield nothing. Padding removal is tested on its
 * own, since expansion leaves it in place.
 */
#include "platform/terminfo_params.h"

#include <gtest/gtest.h>

#include <vector>

namespace platform {
namespace {

// Three ranges of the colour take different branches: 1 is below 8 and gives "31", 9 is below 16
// and gives "9" followed by 9 - 8 = 1, and 100 falls to the last %e and gives "38;5;100".
constexpr const char* kXtermSetaf = "\x1b[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m";
// Each conditional tests one parameter, except that the first and third are joined by %| to share
// "7". Without parameters all are 0, so just the character set and the plain reset remain.
constexpr const char* kXtermSgr =
    "%?%p9%t\x1b(0%e\x1b(B%;\x1b[0%?%p6%t;1%;%?%p5%t;2%;%?%p2%t;4%;%?%p1%p3%|%t;7%;%?%p4%t;5%;%?%p7%t;8%;m";

TEST(ParameterizedStrings, ExpandsWhatRealDescriptionsUse) {
  struct Case {
    const char* capability;
    std::vector<int> params;
    const char* expected;
  };
  const Case cases[] = {
      {kXtermSetaf, {1}, "\x1b[31m"},
      {kXtermSetaf, {6}, "\x1b[36m"},
      {kXtermSetaf, {9}, "\x1b[91m"},
      {kXtermSetaf, {100}, "\x1b[38;5;100m"},
      {kXtermSgr, {}, "\x1b(B\x1b[0m"},
      {kXtermSgr, {1, 0, 0, 0, 0, 1, 0, 0, 1}, "\x1b(0\x1b[0;1;7m"},
      {"\x1b[3%p1%dm", {2}, "\x1b[32m"},
      {"\x1b[%i%p1%d;%p2%dH", {4, 9}, "\x1b[5;10H"},  // %i counts from one
      {"%p1%p2%+%d %p1%p2%-%d %p1%p2%*%d %p1%p2%/%d %p1%p2%m%d", {17, 5}, "22 12 85 3 2"},
      {"%p1%{0}%/%d %p1%{0}%m%d", {7}, "0 0"},  // division by zero gives 0
      {"%p1%p2%&%d %p1%p2%|%d %p1%p2%^%d %p1%~%d", {12, 10}, "8 14 6 -13"},
      {"%p1%p2%=%d%p1%p2%<%d%p1%p2%>%d%p1%p2%A%d%p2%!%d%p2%p2%O%d", {3, 0}, "001010"},
      {"%'A'%c%{66}%c%p1%c", {67}, "ABC"},
      {"%p1%Pa%p2%PZ%ga%gZ%-%d", {9, 4}, "5"},
      {"%p1%2d|%p1%03d|%p1%:-4d|%p1%x|%p1%X|%p1%o|%p1%s|%p1%l%d", {26}, "26|026|26  |1a|1A|32|26|2"},
      {"100%%", {}, "100%"},
      {"%?%p1%t%?%p2%tab%ecd%;%eef%;", {1, 0}, "cd"},             // nested conditionals
      {"%?%p1%{1}%=%tone%e%p1%{2}%=%ttwo%eother%;", {2}, "two"},  // else-if chain
      {"%?%p1%{1}%=%tone%e%p1%{2}%=%ttwo%eother%;", {5}, "other"},
      {"%?%p1%tx%;y", {0}, "y"},
      {"plain $<5> text", {}, "plain $<5> text"},  // padding is left to the caller
  };
  for (const auto& c : cases) {
    const auto expanded = expand_parameterized(c.capability, c.params);
    ASSERT_TRUE(expanded) << c.capability;
    EXPECT_EQ(*expanded, c.expected) << c.capability;
  }
}

TEST(ParameterizedStrings, RefusesMalformedStrings) {
  // Among these are an empty stack, an operator with one operand, parameter 0, an unclosed
  // constant and a directive that is too long.
  for (const char* malformed :
       {"%d", "%p1%+", "%p0", "%{12", "%z", "%", "%'a", "%Q1", "%p1%:-9999999999999999d"}) {
    EXPECT_FALSE(expand_parameterized(malformed, std::vector<int>{1})) << malformed;
  }
}

TEST(ParameterizedStrings, PaddingIsRemoved) {
  EXPECT_EQ(without_padding("\x1b[m\x0f$<2>"), "\x1b[m\x0f");
  EXPECT_EQ(without_padding("a$<5*/>b$<1.5>c"), "abc");
  // None of these is a complete specification, so the text must come back unchanged.
  EXPECT_EQ(without_padding("$5 $<x> $<3"), "$5 $<x> $<3");
}

}  // namespace
}  // namespace platform
