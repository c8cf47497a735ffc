/*
 * Checks the text of the progress line by giving fixed counts, running tests and widths to
 * progress_text and comparing whole strings. No terminal, clock or ProgressLine object takes part.
 */
#include "runner/reports/progress_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace runner {
namespace {

TEST(ProgressText, ShowsCountsAndTheLongestRunningTestsThatFit) {
  struct Case {
    const char* what;
    ProgressCounts counts;
    std::vector<RunningForProgress> running;
    // The text may take one column less than this: width 8 leaves seven, which "[123/45" fills.
    std::size_t width;
    std::string expected;
  };
  // Room is also needed for the note on what was left out. At width 40 the limit is 39 columns:
  // naming "one" and "two" takes exactly 39, but " and 1 more" would no longer fit, so only "one"
  // is named and the line ends at 37.
  const std::vector<Case> cases = {
      {"nothing running", {3, 10, 0, std::nullopt}, {}, 80, "[3/10]"},
      {"the time left, rounded up", {4, 10, 0, 61.2}, {}, 80, "[4/10, about 1 min 2 s left]"},
      {"failures counted",
       {4, 10, 2, std::nullopt},
       {{"a::b", 1.26}},
       80,
       "[4/10, 2 failed] running: a::b (1.3 s)"},
      {"longest first",
       {0, 3, 0, std::nullopt},
       {{"short", 0.5}, {"long", 12.0}, {"mid", 3.0}},
       80,
       "[0/3] running: long (12.0 s), mid (3.0 s), short (0.5 s)"},
      {"those that do not fit are counted",
       {0, 9, 0, std::nullopt},
       {{"one", 3}, {"two", 2}, {"three", 1}},
       40,
       "[0/9] running: one (3.0 s) and 2 more"},
      {"none fits",
       {0, 9, 0, std::nullopt},
       {{"a_very_long_test_name", 3}, {"b", 1}},
       30,
       "[0/9] running: 2 tests"},
      {"a narrow terminal cuts the line", {123, 4567, 0, std::nullopt}, {}, 8, "[123/45"},
      {"a control character in a name",
       {0, 1, 0, std::nullopt},
       {{"a\nb\tc", 0}},
       80,
       "[0/1] running: a?b?c (0.0 s)"},
      {"a name is cut at a character",
       {0, 1, 0, std::nullopt},
       {{"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 0}},
       22,
       "[0/1] running: 1 test"},
  };
  for (const Case& c : cases) {
    // The `what` text tells which row failed, since all rows share this line.
    EXPECT_EQ(progress_text(c.counts, c.running, c.width), c.expected) << c.what;
  }
  // Counted in characters, not bytes: four two-byte letters fit where eight bytes would not.
  EXPECT_EQ(progress_text({0, 1, 0, std::nullopt}, {{"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 0}}, 30),
            "[0/1] running: \xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9 (0.0 s)");
}

}  // namespace
}  // namespace runner
