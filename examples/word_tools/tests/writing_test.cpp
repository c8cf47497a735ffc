// The ways of writing a test beyond a plain body: state, fixtures, shared
// resources, tables of cases, tolerant and non-fatal checks, context.
#include <itest/itest.h>

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "words.h"

namespace {

// A body may keep state: captures (also move-only ones) or a function object.
const auto with_state = itest::test(
    "state::captured text", [text = std::string("a b a")] { itest::check_eq(count_words(text).at("a"), 2); });
const auto move_only_state =
    itest::test("state::move-only", [words = std::make_unique<std::vector<std::string>>(split_words("x y"))] {
      itest::check_eq(words->size(), 2);
    });

// A fixture: every test that takes one gets a fresh object, set up by its
// constructor and torn down by its destructor, also when the test fails.
struct Corpus {
  std::vector<std::string> lines{"the cat", "the hat", "a cat"};
  std::map<std::string, std::size_t> counts;
};
const auto fixture_counts = itest::test("fixture::counts every line", [](Corpus& corpus) {
  for (const std::string& line : corpus.lines) {
    for (const auto& [word, count] : count_words(line)) corpus.counts[word] += count;
  }
  itest::check_eq(corpus.counts.at("cat"), 2);
});

// A shared resource: made once, when the first test asks for it, released
// when the run ends.
struct Dictionary {
  std::map<std::string, std::size_t> counts = count_words("a a b c c c");
};
const auto shared_first =
    itest::test("shared::finds a", [] { itest::check_eq(itest::shared<Dictionary>().counts.at("a"), 2); });
const auto shared_second =
    itest::test("shared::finds c", [] { itest::check_eq(itest::shared<Dictionary>().counts.at("c"), 3); });

// One test per case: "split::cases[empty]", "split::cases[spaces]", ...
struct SplitCase {
  std::string_view label;
  std::string_view text;
  std::size_t words;
};
constexpr SplitCase kSplitCases[] = {
    {"empty", "", 0},
    {"spaces", "   ", 0},
    {"one", "word", 1},
    {"padded", "  two words  ", 2},
};
const auto split_cases = itest::test_each("split::cases", kSplitCases, [](const SplitCase& c) {
  itest::check_eq(split_words(c.text).size(), c.words);
});

// Tolerance, exception messages, and checks that let the body go on.
const auto average_length = itest::test("checks::average word length", [] {
  const auto words = split_words("ab abc abcd");
  double letters = 0;
  for (const auto& word : words) letters += static_cast<double>(word.size());
  itest::check_near(letters / static_cast<double>(words.size()), 3.0, 1e-12);
  itest::check_near_relative(letters, 9.0, 0.001);
});
const auto missing_word = itest::test("checks::a missing word throws with a message", [] {
  itest::check_throws<std::out_of_range>([] { (void)count_words("a").at("b"); }, "map");
});
const auto every_row = itest::test("checks::every row is checked", [] {
  const std::vector<std::string> rows = {"a", "b c", "d e f"};
  for (std::size_t row = 0; row < rows.size(); ++row) {
    auto c = itest::context("row", row);  // shown by every failure below
    itest::expect_eq(split_words(rows[row]).size(), row + 1);
    itest::expect_le(rows[row].size(), 5);
  }
});

// Skipped at run time when what the test needs is missing: reported
// ignored with the reason, never as passed.
const auto large_input = itest::test("skip::a large input", [] {
  const char* path = std::getenv("WORD_TOOLS_LARGE_INPUT");
  if (path == nullptr) itest::skip("WORD_TOOLS_LARGE_INPUT is not set");
  itest::check_gt(split_words(path).size(), 0);
});

// A death test: passes only when its own child process ends this way.
const auto exits = itest::test(
    "death::a fatal error exits with status 2",
    [] {
      std::cerr << "fatal: no words\n";
      std::exit(2);
    },
    itest::expect_exit(2, "no words"));

// Settings of one test: its own time limit (CTest discovery sets TIMEOUT)
// and a rerun when it fails.
const auto bounded = itest::test(
    "limits::counts a long text in time",
    [] {
      std::string text;
      for (int i = 0; i < 10000; ++i) text += "word ";
      itest::check_eq(count_words(text).at("word"), 10000);
    },
    itest::timeout(10) | itest::retries(1));

}  // namespace
