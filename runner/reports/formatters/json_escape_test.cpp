/*
 * Checks append_json_string against exact expected text, one group of input bytes at a time:
 * control characters, the other escaped characters beside plain ones, and invalid UTF-8.
 */
#include "runner/reports/formatters/json_escape.h"

#include <gtest/gtest.h>

#include <string>

namespace runner {
namespace {

std::string json_string(std::string_view text) {
  std::string out;
  append_json_string(out, text);
  return out;
}

TEST(JsonEscape, EveryControlCharacterHasItsEscape) {
  // Indexed by character code, so the order of the entries matters; the five short escapes stand
  // at 8, 9, 10, 12 and 13.
  const char* const expected[32] = {
      R"(\u0000)", R"(\u0001)", R"(\u0002)", R"(\u0003)", R"(\u0004)", R"(\u0005)", R"(\u0006)", R"(\u0007)",
      R"(\b)",     R"(\t)",     R"(\n)",     R"(\u000b)", R"(\f)",     R"(\r)",     R"(\u000e)", R"(\u000f)",
      R"(\u0010)", R"(\u0011)", R"(\u0012)", R"(\u0013)", R"(\u0014)", R"(\u0015)", R"(\u0016)", R"(\u0017)",
      R"(\u0018)", R"(\u0019)", R"(\u001a)", R"(\u001b)", R"(\u001c)", R"(\u001d)", R"(\u001e)", R"(\u001f)",
  };
  for (int c = 0; c < 32; ++c) {
    // Built from a count and a character, so code 0 gives a string of one zero byte, not an empty
    // one.
    const std::string text(1, static_cast<char>(c));
    EXPECT_EQ(json_string(text), std::string("\"") + expected[c] + "\"") << "character " << c;
  }
}

TEST(JsonEscape, QuoteBackslashAndDeleteAreEscapedTheRestIsCopied) {
  const struct {
    std::string_view text;
    std::string_view expected;
  } cases[] = {
      {"", R"("")"},
      {"say \"hi\"", R"("say \"hi\"")"},
      {"C:\\dir\\", R"("C:\\dir\\")"},
      {"\x7F", R"("\u007f")"},
      {"a/b", R"("a/b")"},
      {" ~", R"(" ~")"},
      {"gr\xC3\xBC\xC3\x9F \xE6\x97\xA5 \xF0\x9F\x98\x80",
       "\"gr\xC3\xBC\xC3\x9F \xE6\x97\xA5 \xF0\x9F\x98\x80\""},
      {"tab\there\r\n", R"("tab\there\r\n")"},
  };
  for (const auto& c : cases) EXPECT_EQ(json_string(c.text), c.expected) << c.text;
}

// The truncated sequence yields one replacement for its two bytes, and the line feed after it must
// survive as \n.
TEST(JsonEscape, InvalidUtf8BecomesReplacementCharacters) {
  // A lone continuation byte, a truncated three-byte sequence and an
  // overlong encoding of "/" (each of its bytes is invalid on its own).
  EXPECT_EQ(json_string("a\x80z\xE6\x97\n\xC0\xAF"),
            "\"a\xEF\xBF\xBDz\xEF\xBF\xBD\\n\xEF\xBF\xBD\xEF\xBF\xBD\"");
}

}  // namespace
}  // namespace runner
