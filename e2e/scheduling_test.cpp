// Black-box tests of the scheduling settings: the tests of a capped group never run at once,
// a heavy test holds its slots, and a run stops starting tests at its failure cap. The fixture's
// timed tests record when each attempt started and ended (steady clock); the checks compare
// those intervals and never the run's duration.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/run_program.h"
#include "platform/temp_dir.h"

namespace {

using e2e::Env;
using e2e::run_program;

const std::string kScheduling = SCHEDULING_PATH;

// One record file left by the fixture for one attempt of one test. The file name tells attempts
// apart: `db_flaky.0` and `db_flaky.1` are two attempts of the same test. Only the order of the
// times matters to the checks, so their unit is left open.
struct Attempt {
  std::string file;
  std::string group;
  int slots = 1;
  std::int64_t start = 0;
  std::int64_t end = 0;
};

std::vector<Attempt> recorded_attempts(const std::string& dir) {
  std::vector<Attempt> attempts;
  // The iterator gives files in no specified order, so a caller that needs time order has to sort.
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    Attempt attempt;
    attempt.file = entry.path().filename().string();
    // The fields are read by position and split at white space, so the group must be one non-empty
    // word and come first. A record that ends early leaves the remaining fields at their defaults
    // without an error.
    std::istringstream(e2e::read_file(entry.path())) >> attempt.group >> attempt.slots >> attempt.start >>
        attempt.end;
    attempts.push_back(attempt);
  }
  return attempts;
}

bool overlap(const Attempt& a, const Attempt& b) {
  // Both comparisons are strict, so attempts that only touch do not overlap: 0 to 10 and 10 to 20
  // give false, 0 to 10 and 9 to 20 give true.
  return a.start < b.end && b.start < a.end;
}

// The most slots held at once, each attempt counting as its slots, at most the threads.
int most_slots_at_once(const std::vector<Attempt>& attempts, int threads) {
  int most = 0;
  // The number of held slots can rise only when an attempt starts, so looking at each start finds
  // the maximum. With 3 threads, 1 slot over 0 to 10, 2 slots over 5 to 15 and 5 slots over 15 to
  // 20 give 1, 3 and min(5, 3) = 3, so the result is 3.
  for (const Attempt& at : attempts) {
    int held = 0;
    for (const Attempt& other : attempts) {
      // An attempt ending exactly at this start has already given its slots back. The attempt
      // being looked at counts itself here too.
      if (other.start <= at.start && at.start < other.end) held += std::min(other.slots, threads);
    }
    most = std::max(most, held);
  }
  return most;
}

platform::TempDir temp_dir() {
  auto dir = platform::create_temp_dir();
  // The ASSERT_ macros return without a value, so they cannot be used in a function that returns
  // one.
  EXPECT_TRUE(dir.ok());
  return std::move(dir.value());
}

const Env kThreadMode = {};
const Env kProcessMode = {{"ITEST_ISOLATION", "process"}};
const Env kPoolMode = {{"ITEST_WORKERS", "pool"}};
const Env kPoolProcessMode = {{"ITEST_WORKERS", "pool"}, {"ITEST_ISOLATION", "process"}};
// Copies the four constants above, so it has to stay below them: constants in one file are
// initialised from top to bottom.
const std::vector<Env> kEveryMode = {kThreadMode, kProcessMode, kPoolMode, kPoolProcessMode};

std::string mode_name(const Env& mode) {
  std::string name;
  for (const auto& [variable, value] : mode) name += variable + "=" + value + " ";
  return name.empty() ? "threads" : name;
}

TEST(GroupLimits, TestsOfACappedGroupNeverRunAtOnceAndARerunKeepsItsPlace) {
  for (const Env& mode : kEveryMode) {
    SCOPED_TRACE(mode_name(mode));
    // Each mode gets its own folder, because recorded_attempts reads every file it finds and would
    // mix the records of two runs.
    const platform::TempDir times = temp_dir();
    Env env = mode;
    env.insert(env.end(),
               {{"SCHEDULING_TIMES_DIR", times.path()}, {"ITEST_GROUP_LIMITS", "database=1,other=3"}});
    const auto result = run_program(kScheduling, {"--test-threads", "4", "db::", "free::"}, env);
    EXPECT_EQ(result.exit_code, 0u) << result.stdout_bytes << result.stderr_bytes;
    EXPECT_NE(result.stdout_bytes.find("21 passed; 0 failed"), std::string::npos) << result.stdout_bytes;

    const std::vector<Attempt> attempts = recorded_attempts(times.path());
    std::vector<Attempt> group;
    std::copy_if(attempts.begin(), attempts.end(), std::back_inserter(group),
                 [](const Attempt& a) { return a.group == "database"; });
    // Without this count, a group with no records would pass the loop below unchecked. A failed
    // ASSERT_ leaves the whole test, so the later modes are not run either.
    ASSERT_EQ(group.size(), 6u);  // 4 tests, and the flaky one twice
    std::sort(group.begin(), group.end(),
              [](const Attempt& a, const Attempt& b) { return a.start < b.start; });
    // Once sorted by start, comparing neighbours covers every pair: if each attempt ends before
    // the next one starts, it also ends before all later ones. Equal times are allowed.
    for (std::size_t i = 1; i < group.size(); ++i) {
      EXPECT_LE(group[i - 1].end, group[i].start) << group[i - 1].file << " overlaps " << group[i].file;
    }
    // The flaky test's rerun follows its first attempt with no other test of the group between.
    const auto first =
        std::find_if(group.begin(), group.end(), [](const Attempt& a) { return a.file == "db_flaky.0"; });
    ASSERT_NE(first, group.end());
    // Has to follow the check above, since stepping past end() is undefined, and has to precede
    // the dereference below.
    ASSERT_NE(first + 1, group.end());
    EXPECT_EQ((first + 1)->file, "db_flaky.1");
    EXPECT_LE(most_slots_at_once(attempts, 4), 4);
  }
}

TEST(Slots, AHeavyTestHoldsItsSlotsAndOneWiderThanTheRunRunsAlone) {
  for (const Env& mode : kEveryMode) {
    SCOPED_TRACE(mode_name(mode));
    const platform::TempDir times = temp_dir();
    Env env = mode;
    env.emplace_back("SCHEDULING_TIMES_DIR", times.path());
    const auto result = run_program(kScheduling, {"--test-threads", "3", "heavy::", "free::"}, env);
    EXPECT_EQ(result.exit_code, 0u) << result.stdout_bytes << result.stderr_bytes;

    const std::vector<Attempt> attempts = recorded_attempts(times.path());
    ASSERT_EQ(attempts.size(), 18u);
    const auto alone = std::find_if(attempts.begin(), attempts.end(),
                                    [](const Attempt& a) { return a.file == "heavy_alone.0"; });
    ASSERT_NE(alone, attempts.end());
    for (const Attempt& other : attempts) {
      // `alone` points into this same vector, so comparing addresses leaves out exactly that
      // record, which would otherwise overlap itself.
      if (&other == &*alone) continue;
      EXPECT_FALSE(overlap(*alone, other)) << other.file << " ran beside heavy::alone";
    }
    // A test wider than the run counts as 3 here, so the check holds only if nothing else is held
    // when it starts.
    EXPECT_LE(most_slots_at_once(attempts, 3), 3);
  }
}

const Env kUnstable = {{"ITEST_UNSTABLE", "1"}};

// With 7 tests, cap 1 stops after a, leaving 6 not run. Cap 2 runs a, b and c, since the pass in
// between does not count, and leaves 4.
TEST(MaxFail, TheRunStopsStartingTestsAtTheCapAndSaysHowManyDidNotRun) {
  // In name order: a fails, b passes, c fails, d fails, ...
  const struct {
    std::string cap;
    std::string counts;
    std::string last_run;
    std::string first_not_run;
    std::string note;
  } cases[] = {
      {"1", "0 passed; 1 failed", "a_fails", "b_passes", "note: stopped after 1 failure; 6 tests not run"},
      {"2", "1 passed; 2 failed", "c_fails", "d_fails", "note: stopped after 2 failures; 4 tests not run"},
  };
  for (const auto& [c, mode] : {std::pair{cases[0], kThreadMode}, std::pair{cases[1], kThreadMode},
                                std::pair{cases[0], kPoolMode}, std::pair{cases[1], kPoolMode}}) {
    SCOPED_TRACE(c.note + " " + mode_name(mode));
    Env env = mode;
    env.emplace_back("ITEST_MAX_FAIL", c.cap);
    // A single thread makes the stopping point exact; with more, other tests could already be
    // running when the cap is reached.
    const auto result = run_program(kScheduling, {"--test-threads", "1", "maxfail::"}, env);
    EXPECT_EQ(result.exit_code, 101u);
    EXPECT_NE(result.stdout_bytes.find("test maxfail::" + c.last_run + " ... FAILED\n"), std::string::npos)
        << result.stdout_bytes;
    EXPECT_EQ(result.stdout_bytes.find("test maxfail::" + c.first_not_run), std::string::npos)
        << result.stdout_bytes;
    // The counts and the note go into the pattern unescaped, so a new case must avoid characters
    // that are special in a regular expression.
    const std::regex summary("\ntest result: FAILED\\. " + c.counts +
                             "; 0 ignored; 0 measured; \\d+ filtered out; finished in [0-9.]+s\n" + c.note +
                             "\n\n$");
    EXPECT_TRUE(std::regex_search(result.stdout_bytes, summary)) << result.stdout_bytes;
  }
}

TEST(MaxFail, ACapNeverReachedChangesNothing) {
  const std::vector<std::string> args = {"--test-threads", "1", "maxfail::"};
  const auto without = run_program(kScheduling, args);
  const auto with = run_program(kScheduling, args, {{"ITEST_MAX_FAIL", "5"}});
  EXPECT_EQ(with.exit_code, 101u);
  // The run time is cut from both outputs before they are compared; everything else must match
  // byte for byte, so an extra note or a changed count fails.
  const std::regex time("finished in [0-9.]+s");
  EXPECT_EQ(std::regex_replace(with.stdout_bytes, time, ""),
            std::regex_replace(without.stdout_bytes, time, ""));
}

int count_of(const std::string& text, const std::string& piece) {
  int count = 0;
  // The search resumes one character after the last match, so overlapping occurrences count as
  // well: "aa" is found twice in "aaa".
  for (auto at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++count;
  return count;
}

// On several threads, the tests running at the cap finish and are reported; every started test
// has its result, and the stream ends with the suite's verdict.
TEST(MaxFail, TheJsonStreamOnStandardOutputAndInItsFileStaysWhole) {
  for (const Env& mode : {kThreadMode, kPoolMode}) {
    SCOPED_TRACE(mode_name(mode));
    const platform::TempDir dir = temp_dir();
    const std::string json_file = dir.path() + "/events.json";
    Env env = kUnstable;
    env.insert(env.end(), mode.begin(), mode.end());
    env.insert(env.end(), {{"ITEST_MAX_FAIL", "1"}, {"ITEST_JSON_FILE", json_file}});
    const auto result = run_program(
        kScheduling, {"-Zunstable-options", "--format", "json", "--test-threads", "3", "maxfail::"}, env);
    EXPECT_EQ(result.exit_code, 101u) << result.stderr_bytes;
    for (const std::string& stream : {result.stdout_bytes, e2e::read_file(json_file)}) {
      SCOPED_TRACE(stream);
      EXPECT_NE(stream.find("{ \"type\": \"suite\", \"event\": \"started\", \"test_count\": 7 }\n"),
                std::string::npos);
      const int started = count_of(stream, "\"type\": \"test\", \"event\": \"started\"");
      const int passed =
          count_of(stream, "\"event\": \"ok\"") - count_of(stream, "\"type\": \"suite\", \"event\": \"ok\"");
      // A result line has the name right after the type, while a started line has the event there,
      // so this counts results only. With 3 results of which 1 is ok, failed is 2, and started
      // must be 3.
      const int failed = count_of(stream, "\"type\": \"test\", \"name\": \"maxfail::") - passed;
      // Not an exact count: tests already running when the first failure arrives may fail too,
      // which takes the total past the cap of 1.
      EXPECT_GE(failed, 1);
      EXPECT_EQ(started, passed + failed);
      EXPECT_LT(started, 7);
      // Built from the counts taken above, so the suite's own totals must agree with the separate
      // test events.
      const std::string verdict =
          "{ \"type\": \"suite\", \"event\": \"failed\", \"passed\": " + std::to_string(passed) +
          ", \"failed\": " + std::to_string(failed) + ",";
      EXPECT_NE(stream.find(verdict), std::string::npos);
      EXPECT_TRUE(stream.ends_with(" }\n"));
      // The note meant for readers is not JSON and would break a parser of the stream.
      EXPECT_EQ(stream.find("stopped after"), std::string::npos);
    }
  }
}

TEST(SchedulingSettings, ABadValueIsOneErrorLineAndStatus101) {
  const struct {
    std::string name;
    std::string value;
    // The end of the message, placed after "it should be ".
    std::string wanted;
  } cases[] = {
      {"ITEST_GROUP_LIMITS", "database",
       "a list of GROUP=COUNT separated by commas, such as database=1,network=2"},
      {"ITEST_GROUP_LIMITS", "database=0",
       "at least 1 test at a time for each group: `database=0` would run none"},
      {"ITEST_GROUP_LIMITS", "database=1,database=2", "each group named once: `database` is named twice"},
      {"ITEST_MAX_FAIL", "0", "a whole number of failures of at least 1, such as 3"},
      {"ITEST_WORKERS", "threads", "`thread` or `pool`"},
  };
  for (const auto& c : cases) {
    for (const Env& mode : {kThreadMode, kProcessMode}) {
      Env env = mode;
      env.emplace_back(c.name, c.value);
      const auto result = run_program(kScheduling, {"maxfail::"}, env);
      EXPECT_EQ(result.exit_code, 101u);
      // Status 101 is also what failing tests give, so the empty standard output is what shows
      // that no test was reported before the setting was refused.
      EXPECT_EQ(result.stdout_bytes, "");
      // Compared whole, so a second error line, for example one repeated by a child process, would
      // fail the test.
      EXPECT_EQ(result.stderr_bytes, "error: the setting " + c.name + " has the value `" + c.value +
                                         "`; it should be " + c.wanted + "\n");
    }
  }
}

}  // namespace
