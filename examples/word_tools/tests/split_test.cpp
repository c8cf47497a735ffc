/*
 * Checks how text is split at spaces, down to text that yields no words.
 */
#include <itest/itest.h>

#include <string>
#include <vector>

#include "words.h"

namespace {

using Words = std::vector<std::string>;

const auto splits_at_spaces = itest::test("split::at_spaces", [] {
  itest::check_eq(split_words("to be or"), Words{"to", "be", "or"});
});

const auto skips_repeated_spaces = itest::test("split::skips repeated spaces", [] {
  // Covers leading, repeated and trailing spaces at once: none of them may yield an empty word.
  itest::check_eq(split_words("  a   b "), Words{"a", "b"});
});

const auto empty_text =
    itest::test("split::empty text has no words", [] { itest::check(split_words("").empty()); });

}  // namespace
