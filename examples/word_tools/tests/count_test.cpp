/*
 * Checks the counting of words and times it; each constant's initialiser hands a named body to
 * itest.
 */
#include <itest/itest.h>

#include <string>

#include "words.h"

namespace {

const auto counts_repeats = itest::test("count::repeats", [] {
  const auto counts = count_words("the cat and the hat");
  // Five words, of which "the" occurs twice, leave four distinct keys.
  itest::check_eq(counts.at("the"), 2);
  itest::check_eq(counts.size(), 4);
});

const auto missing_word_throws = itest::test("count::a missing word throws", [] {
  // The map's at throws for an absent key, where operator[] would insert a zero.
  itest::check_throws<std::out_of_range>([] { (void)count_words("a").at("b"); });
});

// What a failing check prints: run it with --ignored.
const auto shows_both_values = itest::test(
    "demo::a failing check shows both values",
    [] {
      // A comma does not separate words, so the left side is {"a,b", "c"} and the check fails.
      itest::check_eq(split_words("a,b c"), std::vector<std::string>{"a", "b", "c"});
    },
    itest::ignored("fails on purpose to show a failure report"));

const auto counts_fast = itest::benchmark("count::speed", [](itest::BenchTimer& timer) {
  timer.iter([] { return count_words("one two three two one").size(); });
});

}  // namespace
