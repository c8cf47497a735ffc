// Black-box tests of sharding and the test engine's protocol settings on the
// built showcase: shards of listings and runs, the shard status file, the
// premature-exit file and the engine's test filter.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "e2e/run_program.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/temp_dir.h"

namespace {

using e2e::Env;
using Names = std::vector<std::string>;

const std::string kShowcase = SHOWCASE_PATH;

// Appends ITEST_UNSTABLE=1 after the caller's own variables, so each run in these tests has it,
// with or without an unstable option among its arguments.
platform::RunResult run(std::vector<std::string> args, Env env) {
  env.emplace_back("ITEST_UNSTABLE", "1");
  return e2e::run_program(kShowcase, std::move(args), std::move(env));
}

// The names of "NAME: test" lines of a listing, or "test NAME ... RESULT"
// lines of a run, in report order.
Names names_in(const std::string& report) {
  // One pattern reads both kinds of report: ": test" ends a name in a listing, " ..." or " -
  // should panic ..." ends it in a run. A match takes the line break before its line but not the
  // one after, which leaves that one for the next line's match. Names with digits or capitals, or
  // with more than one "::", are not found.
  static const std::regex line(
      R"((?:^|\n)(?:test )?([a-z_]+::[a-z_]+)(?:: test| - should panic \.\.\.| \.\.\.))");
  Names names;
  for (auto it = std::sregex_iterator(report.begin(), report.end(), line); it != std::sregex_iterator();
       ++it) {
    names.push_back((*it)[1]);
  }
  return names;
}

// The index counts from zero here and in TEST_SHARD_INDEX, but ITEST_SHARD counts from one: index
// 0 of 3 becomes "1/3" in one form, and "3" with "0" in the other.
Env shard_env(bool ours, std::size_t index, std::size_t total) {
  if (ours) return {{"ITEST_SHARD", std::to_string(index + 1) + "/" + std::to_string(total)}};
  return {{"TEST_TOTAL_SHARDS", std::to_string(total)}, {"TEST_SHARD_INDEX", std::to_string(index)}};
}

TEST(Sharding, ShardsOfAListingOrAShuffledRunSplitTheSelectionExactly) {
  const std::vector<std::string> selection = {
      "pass::", "fail::", "panic::", "kinds::", "--skip", "fail::panic"};
  std::vector<std::string> unsharded = selection;
  unsharded.push_back("--list");
  // The unsharded listing is the reference for both the set of tests and their order.
  const Names all = names_in(run(unsharded, {}).stdout_bytes);
  // A fixed count stops the test here if the filters select nothing, since empty shards would then
  // match an empty reference. It has to follow the showcase when a selected group gains or loses a
  // test.
  ASSERT_EQ(all.size(), 12u) << run(unsharded, {}).stdout_bytes;
  for (const bool ours : {false, true}) {
    // With 20 shards for 12 tests, the shards at index 12 to 19 are empty, and their listings must
    // still exit with 0.
    for (const std::size_t total : {1u, 2u, 3u, 20u}) {
      // Multisets, because a test that ran in two shards would go unnoticed in a plain set.
      std::multiset<std::string> listed;
      std::multiset<std::string> ran;
      for (std::size_t index = 0; index < total; ++index) {
        std::vector<std::string> list_args = selection;
        list_args.push_back("--list");
        const auto listing = run(list_args, shard_env(ours, index, total));
        EXPECT_EQ(listing.exit_code, 0u);
        // The k-th selected test belongs to shard k mod total.
        Names expected;
        // For 3 shards and index 1 this takes tests 1, 4, 7 and 10 of the reference. An index past
        // the last test leaves the list empty.
        for (std::size_t k = index; k < all.size(); k += total) expected.push_back(all[k]);
        EXPECT_EQ(names_in(listing.stdout_bytes), expected) << total << " shards, index " << index;
        listed.insert(expected.begin(), expected.end());

        std::vector<std::string> run_args = selection;
        for (const char* more : {"-Zunstable-options", "--shuffle-seed", "42", "--test-threads", "2"}) {
          run_args.push_back(more);
        }
        const Names shuffled = names_in(run(run_args, shard_env(ours, index, total)).stdout_bytes);
        // Shuffling and two threads leave the report order open, so only the membership of the
        // shard is compared. The expected names are sorted in place, which is possible only after
        // the listing check above has used their order.
        Names sorted = shuffled;
        std::sort(sorted.begin(), sorted.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(sorted, expected) << "shuffled, " << total << " shards, index " << index;
        ran.insert(shuffled.begin(), shuffled.end());
      }
      EXPECT_EQ(listed, std::multiset<std::string>(all.begin(), all.end())) << total;
      EXPECT_EQ(ran, std::multiset<std::string>(all.begin(), all.end())) << total;
    }
  }
}

// Times from the JUnit file of an earlier run: the test made slower than all others together
// has a shard to itself, and still every test runs in exactly one shard.
TEST(Sharding, ShardsByTimeFromAnEarlierRunsReportEndTogether) {
  const Names selection = {"pass::", "fail::", "panic::", "kinds::", "--skip", "fail::panic"};
  auto dir = std::move(platform::create_temp_dir().value());
  const std::string report = platform::join_path(dir.path(), "earlier.xml");
  run(selection, {{"ITEST_JUNIT_FILE", report}});
  // The group is written "$01" because "$1" directly before "30.000" would be read as group 13.
  // The pattern stops before the closing quote of the time, which therefore stays in the text.
  const std::string slow = std::regex_replace(
      e2e::read_file(report), std::regex(R"re((classname="pass" name="plain" time=")[^"]*)re"),
      "$01"
      "30.000");
  // A replacement without a match returns the text unchanged, so this proves that the slow time is
  // really in the report before the shards are built from it.
  ASSERT_NE(slow.find(R"(name="plain" time="30.000")"), std::string::npos) << slow;
  ASSERT_TRUE(platform::write_file(report, slow).ok());

  Names listing_args = selection;
  listing_args.push_back("--list");
  const Names all = names_in(run(listing_args, {}).stdout_bytes);
  for (const bool ours : {false, true}) {
    std::multiset<std::string> listed;
    for (std::size_t index = 0; index < 3; ++index) {
      Env env = shard_env(ours, index, 3);
      env.emplace_back("ITEST_SHARD_BY", "time");
      env.emplace_back("ITEST_TIMINGS", report);
      const auto listing = run(listing_args, env);
      EXPECT_EQ(listing.exit_code, 0u) << listing.stderr_bytes;
      const Names shard = names_in(listing.stdout_bytes);
      // At 30 seconds this test outweighs the rest together, so any test added to its shard would
      // only lengthen the longest shard.
      if (std::find(shard.begin(), shard.end(), "pass::plain") != shard.end()) {
        EXPECT_EQ(shard, Names{"pass::plain"}) << index;
      }
      // A shard keeps the selection's order.
      EXPECT_TRUE(std::is_sorted(shard.begin(), shard.end(), [&](const std::string& a, const std::string& b) {
        return std::find(all.begin(), all.end(), a) < std::find(all.begin(), all.end(), b);
      })) << index;
      listed.insert(shard.begin(), shard.end());
    }
    EXPECT_EQ(listed, std::multiset<std::string>(all.begin(), all.end())) << ours;
  }
}

TEST(Sharding, AnEmptyShardRunsNothingAndSucceeds) {
  // The filter selects one test, which has place 0 and so belongs to index 0; index 1 of 2 gets
  // nothing.
  const auto result = run({"pass::plain"}, shard_env(false, 1, 2));
  EXPECT_EQ(result.exit_code, 0u);
  EXPECT_EQ(result.stdout_bytes.rfind("\nrunning 0 tests\n", 0), 0u) << result.stdout_bytes;
  // The test that went to the other shard counts as filtered out too, so this number changes with
  // the number of tests in the showcase.
  EXPECT_NE(result.stdout_bytes.find("0 passed; 0 failed; 0 ignored; 0 measured; 31 filtered out"),
            std::string::npos)
      << result.stdout_bytes;
}

TEST(Sharding, InconsistentValuesAreAnErrorLine) {
  // In order: an index equal to the total, one past the last valid index; a total that is no
  // number; a zero where counting starts at one; and a timings file that cannot be read.
  const std::vector<std::pair<Env, std::string>> cases = {
      {{{"TEST_TOTAL_SHARDS", "3"}, {"TEST_SHARD_INDEX", "3"}}, "error: TEST_SHARD_INDEX must be"},
      {{{"TEST_TOTAL_SHARDS", "x"}, {"TEST_SHARD_INDEX", "0"}}, "error: TEST_TOTAL_SHARDS must be"},
      {{{"ITEST_SHARD", "0/2"}}, "error: ITEST_SHARD must be"},
      {{{"ITEST_SHARD", "1/2"}, {"ITEST_SHARD_BY", "time"}, {"ITEST_TIMINGS", "missing.xml"}},
       "error: cannot read the file that ITEST_TIMINGS names (\"missing.xml\")"},
  };
  for (const auto& [env, error_start] : cases) {
    // A listing must refuse the same values as a run, with nothing on standard output and a single
    // line on standard error.
    for (const std::vector<std::string>& args : {Names{"pass::"}, Names{"--list"}}) {
      const auto result = run(args, env);
      EXPECT_EQ(result.exit_code, 101u) << error_start;
      EXPECT_EQ(result.stdout_bytes, "") << error_start;
      EXPECT_EQ(result.stderr_bytes.rfind(error_start, 0), 0u) << result.stderr_bytes;
      EXPECT_EQ(std::count(result.stderr_bytes.begin(), result.stderr_bytes.end(), '\n'), 1)
          << result.stderr_bytes;
    }
  }
}

// GoogleTest builds a new fixture object for each test, so every test starts with an empty folder
// of its own.
class EngineFiles : public ::testing::Test {
 protected:
  std::string path(const std::string& name) const { return platform::join_path(dir_.path(), name); }
  platform::TempDir dir_ = std::move(platform::create_temp_dir().value());
};

TEST_F(EngineFiles, TheShardStatusFileIsTouchedEvenWhenTheCommandLineIsRefused) {
  const auto result = run({"--bogus"}, {{"TEST_SHARD_STATUS_FILE", path("status")}});
  EXPECT_EQ(result.exit_code, 101u);
  EXPECT_EQ(result.stderr_bytes, "error: Unrecognized option: 'bogus'\n");
  EXPECT_TRUE(platform::is_regular_file(path("status")));
}

TEST_F(EngineFiles, ThePrematureExitFileStaysOnlyWhenATestEndsTheProcess) {
  struct Case {
    Names args;
    std::uint32_t status;
    bool left_behind;
  };
  // The cases share one path, so the case that leaves the file behind comes last and its file
  // cannot be mistaken for another's. Its status of 0 is not compared: that branch only asks for a
  // nonzero exit code.
  const std::vector<Case> cases = {
      {{"pass::"}, 0, false},
      {{"fail::panic"}, 101, false},
      {{"--bogus"}, 101, false},
      {{"--list"}, 0, false},
      {{"--include-ignored", "--exact", "ignored::terminates"}, 0, true},
  };
  for (const Case& c : cases) {
    const auto result = run(c.args, {{"TEST_PREMATURE_EXIT_FILE", path("premature")}});
    if (c.left_behind) {
      EXPECT_NE(result.exit_code, 0u);  // aborted
    } else {
      EXPECT_EQ(result.exit_code, c.status) << c.args.front();
    }
    EXPECT_EQ(platform::path_exists(path("premature")), c.left_behind) << c.args.front();
  }
}

TEST_F(EngineFiles, AFileThatCannotBeCreatedIsAnErrorLine) {
  // The folder "missing" is never created, so creating a file inside it fails for either setting,
  // and the run must stop before it prints anything.
  for (const std::string setting : {"TEST_SHARD_STATUS_FILE", "TEST_PREMATURE_EXIT_FILE"}) {
    const auto result = run({"pass::"}, {{setting, path("missing") + "/file"}});
    EXPECT_EQ(result.exit_code, 101u) << setting;
    EXPECT_EQ(result.stdout_bytes, "") << setting;
    EXPECT_EQ(result.stderr_bytes.rfind("error: cannot create the file that " + setting + " names", 0), 0u)
        << result.stderr_bytes;
  }
}

TEST(EngineTestFilter, FiltersOnlyWhenTheCommandLineGivesNoFilter) {
  const Env filter = {{"TESTBRIDGE_TEST_ONLY", "pass::pl"}};
  EXPECT_EQ(names_in(run({"--list"}, filter).stdout_bytes), (Names{"pass::plain"}));
  // Neither this name nor "fail::m" below fits "pass::pl", so a listing that applied both filters
  // would be empty.
  EXPECT_EQ(names_in(run({"--list", "--exact", "pass::prints"}, filter).stdout_bytes),
            (Names{"pass::prints"}));
  EXPECT_EQ(names_in(run({"--list", "fail::m"}, filter).stdout_bytes), (Names{"fail::message"}));
  // The showcase has failing tests, so an exit code of 0 without arguments shows that the filter
  // also limits a run, not just a listing.
  EXPECT_EQ(run({}, filter).exit_code, 0u);
}

}  // namespace
