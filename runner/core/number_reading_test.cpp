/*
 * Pins down which texts read as unsigned numbers and which reason is given for the others. A table
 * covers the default 64-bit limit, and separate tests cover a smaller limit and the literal
 * wording of the reasons.
 */
#include "runner/core/number_reading.h"

#include <gtest/gtest.h>

#include <string>

namespace runner {
namespace {

struct ReadingCase {
  std::string text;
  std::optional<std::uint64_t> value;
  std::string_view reason;
};

// The largest 64-bit value and its successor differ only in the last digit, so they test the
// remainder check: both reach max / 10 first, then 5 still fits and 6 does not.
TEST(ReadUnsigned, ReadsValuesAndNamesTheFirstProblem) {
  const ReadingCase cases[] = {
      {"0", 0, {}},
      {"42", 42, {}},
      {"+42", 42, {}},
      {"007", 7, {}},
      {"18446744073709551615", 18446744073709551615u, {}},
      {"", std::nullopt, kEmptyNumber},
      {"+", std::nullopt, kInvalidDigit},
      {"-", std::nullopt, kInvalidDigit},
      {"-1", std::nullopt, kInvalidDigit},
      {"++1", std::nullopt, kInvalidDigit},
      {" 1", std::nullopt, kInvalidDigit},
      {"1 ", std::nullopt, kInvalidDigit},
      {"1x", std::nullopt, kInvalidDigit},
      {"18446744073709551616", std::nullopt, kNumberTooLarge},
      {"99999999999999999999", std::nullopt, kNumberTooLarge},
      // Read left to right: the overflow comes before the bad character.
      {"99999999999999999999x", std::nullopt, kNumberTooLarge},
      {"x99999999999999999999", std::nullopt, kInvalidDigit},
  };
  for (const ReadingCase& c : cases) {
    const NumberReading reading = read_unsigned(c.text);
    // The quotes make an empty text or a stray space visible in a failure message.
    EXPECT_EQ(reading.value, c.value) << '"' << c.text << '"';
    EXPECT_EQ(reading.reason, c.reason) << '"' << c.text << '"';
  }
}

// With 255, the text "256" fails on its last digit, as 6 > 255 - 250. "1000" fails earlier in the
// check, as 100 > 255 / 10, before any multiplication.
TEST(ReadUnsigned, HonoursASmallerLimit) {
  EXPECT_EQ(read_unsigned("255", 255).value, 255u);
  EXPECT_EQ(read_unsigned("256", 255).reason, kNumberTooLarge);
  EXPECT_EQ(read_unsigned("1000", 255).reason, kNumberTooLarge);
}

// The table compares against the constants and would follow a changed wording; only these literals
// catch one.
TEST(ReadUnsigned, ReasonTextsAreExact) {
  EXPECT_EQ(kEmptyNumber, "cannot parse integer from empty string");
  EXPECT_EQ(kInvalidDigit, "invalid digit found in string");
  EXPECT_EQ(kNumberTooLarge, "number too large to fit in target type");
}

}  // namespace
}  // namespace runner
