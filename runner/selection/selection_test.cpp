/*
 * Checks selection, planning, seed choice and shuffling against small registries built in memory.
 * Most cases compare names, because the functions return pointers to records; a few compare
 * addresses to pin down which records are copied. kSuite serves the plain name filters, and
 * mixed_registry() supplies ignored, must-panic and benchmark entries. Clock-dependent cases pass
 * their own clock, except the last, which uses the system's.
 */
#include "runner/selection/selection.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "runner/core/panic.h"
#include "runner/test_support.h"

namespace runner {
namespace {

using testing_support::passing_benchmark;
using testing_support::passing_test;

using testing_support::test_named;

// All three names contain "body" and two contain "accepted", so one substring can take the whole
// suite or part of it. Selections point into this vector, which outlives them as a namespace-scope
// constant.
const std::vector<TestDescriptor> kSuite = {test_named("message_file_body_accepted"),
                                            test_named("positional_mangled_body_rejected"),
                                            test_named("stdin_body_accepted")};

// The suite plus one of each kind of entry the suite does not have.
std::vector<TestDescriptor> mixed_registry() {
  std::vector<TestDescriptor> tests;
  tests.push_back(test_named("a_ignored"));
  tests.back().ignore = true;
  tests.push_back(test_named("b_any_panic"));
  tests.back().panic_expectation = PanicExpectation::any_panic();
  tests.push_back(test_named("c_bench"));
  tests.back().run = RunFunction::of_benchmark(passing_benchmark);
  tests.push_back(test_named("d_panic_with_message"));
  tests.back().panic_expectation = PanicExpectation::with_message("boom");
  // This entry is both ignored and a benchmark, so it shows that clearing the flag leaves the kind
  // alone and that the two rules work together.
  tests.push_back(test_named("e_ignored_bench"));
  tests.back().ignore = true;
  tests.back().run = RunFunction::of_benchmark(passing_benchmark);
  return tests;
}

// Copies the names into strings, so the result stays usable after a temporary Selection and its
// cleared copies are gone.
std::vector<std::string> names(const TestRecords& entries) {
  std::vector<std::string> result;
  for (const TestDescriptor* entry : entries) result.emplace_back(entry->name);
  return result;
}

std::vector<std::string> names(const Selection& selected) {
  return names(selected.tests);
}

using Names = std::vector<std::string>;

struct SelectionCase {
  const char* label;
  RunOptions options;
  Names expected;
};

RunOptions filtered(std::vector<std::string> filters, bool exact = false) {
  RunOptions o;
  o.name_filters = std::move(filters);
  o.exact_match = exact;
  return o;
}

RunOptions skipping(std::vector<std::string> skips, bool exact = false) {
  RunOptions o;
  o.skip_filters = std::move(skips);
  o.exact_match = exact;
  return o;
}

RunOptions ignored(IgnoredMode mode) {
  RunOptions o;
  o.ignored_mode = mode;
  return o;
}

TEST(SelectTests, SuiteSelectionsByNameSkipAndMode) {
  const Names all = {"message_file_body_accepted", "positional_mangled_body_rejected", "stdin_body_accepted"};
  RunOptions no_must_panic;
  no_must_panic.exclude_must_panic = true;
  // The two "filter order" rows expect the same result, since the order of the filters does not
  // affect the order of the tests. The "empty filter" rows differ because an empty text is part of
  // every name but equal to none of these.
  const std::vector<SelectionCase> cases = {
      {"no filter", RunOptions{}, all},
      {"substring", filtered({"stdin"}), {"stdin_body_accepted"}},
      {"common substring", filtered({"body"}), all},
      {"filter order",
       filtered({"stdin", "positional"}),
       {"positional_mangled_body_rejected", "stdin_body_accepted"}},
      {"filter order reversed",
       filtered({"positional", "stdin"}),
       {"positional_mangled_body_rejected", "stdin_body_accepted"}},
      {"exact partial", filtered({"body"}, true), {}},
      {"exact whole", filtered({"stdin_body_accepted"}, true), {"stdin_body_accepted"}},
      {"case matters", filtered({"STDIN"}), {}},
      {"case matters exact", filtered({"STDIN_BODY_ACCEPTED"}, true), {}},
      {"empty filter", filtered({""}), all},
      {"empty filter exact", filtered({""}, true), {}},
      {"skip", skipping({"accepted"}), {"positional_mangled_body_rejected"}},
      {"two skips", skipping({"stdin", "message"}), {"positional_mangled_body_rejected"}},
      {"exact skip", skipping({"stdin"}, true), all},
      {"exact skip whole",
       skipping({"stdin_body_accepted"}, true),
       {"message_file_body_accepted", "positional_mangled_body_rejected"}},
      {"ignored only", ignored(IgnoredMode::Only), {}},
      {"include ignored", ignored(IgnoredMode::Include), all},
      {"exclude must panic", no_must_panic, all},
  };
  // Each row goes through select_tests() and plan_run(), which must agree when neither benchmark
  // mode nor shuffling is on.
  for (const SelectionCase& c : cases) {
    EXPECT_EQ(names(select_tests(c.options, kSuite)), c.expected) << c.label;
    const RunPlan plan = plan_run(c.options, kSuite);
    EXPECT_EQ(names(plan.plain_tests), c.expected) << c.label;
    // The 3 is the size of kSuite: the "two skips" row keeps one name and so expects 2 filtered
    // out. A test added to the suite changes this number.
    EXPECT_EQ(plan.filtered_out, 3 - c.expected.size()) << c.label;
    EXPECT_FALSE(plan.seed) << c.label;
  }
}

TEST(SelectTests, FilterAndSkipCombine) {
  RunOptions o = filtered({"body"});
  o.skip_filters = {"stdin"};
  // "stdin_body_accepted" matches the filter and the skip, and the skip wins.
  EXPECT_EQ(names(select_tests(o, kSuite)),
            (Names{"message_file_body_accepted", "positional_mangled_body_rejected"}));
}

TEST(SelectTests, IgnoredModesKeepOrClearTheFlag) {
  const auto registry = mixed_registry();
  struct Case {
    IgnoredMode mode;
    Names expected;
    std::vector<bool> ignore_flags;
  };
  // Exclude does not drop ignored tests: they stay in the list with their flag set. Include clears
  // the flag on both ignored entries, and Only keeps just those two, also cleared.
  const std::vector<Case> cases = {
      {IgnoredMode::Exclude,
       {"a_ignored", "b_any_panic", "c_bench", "d_panic_with_message", "e_ignored_bench"},
       {true, false, false, false, true}},
      {IgnoredMode::Include,
       {"a_ignored", "b_any_panic", "c_bench", "d_panic_with_message", "e_ignored_bench"},
       {false, false, false, false, false}},
      {IgnoredMode::Only, {"a_ignored", "e_ignored_bench"}, {false, false}},
  };
  for (const Case& c : cases) {
    const auto selected = select_tests(ignored(c.mode), registry);
    EXPECT_EQ(names(selected), c.expected);
    std::vector<bool> flags;
    for (const TestDescriptor* entry : selected.tests) flags.push_back(entry->ignore);
    EXPECT_EQ(flags, c.ignore_flags);
  }
}

TEST(SelectTests, PointsToTheGivenRecordsAndCopiesOnlyTheOnesWhoseFlagItClears) {
  const auto registry = mixed_registry();
  for (const IgnoredMode mode : {IgnoredMode::Exclude, IgnoredMode::Include}) {
    const Selection selected = select_tests(ignored(mode), registry);
    ASSERT_EQ(selected.tests.size(), registry.size());
    std::size_t copied = 0;
    for (std::size_t i = 0; i < registry.size(); ++i) {
      const bool cleared = mode == IgnoredMode::Include && registry[i].ignore;
      // The address must match exactly when the flag was not cleared. Under Include that makes
      // "a_ignored" and "e_ignored_bench" copies, while the other three point into the registry.
      EXPECT_EQ(selected.tests[i] == &registry[i], !cleared) << registry[i].name;
      EXPECT_EQ(selected.tests[i]->name, registry[i].name);
      if (cleared) ++copied;
    }
    EXPECT_EQ(selected.copies.size(), copied);
  }
  // The copies keep their addresses when the plan that holds them moves.
  RunPlan plan = plan_run(ignored(IgnoredMode::Only), registry);
  const TestDescriptor* first = plan.plain_tests.front();
  const RunPlan moved = std::move(plan);
  EXPECT_EQ(moved.plain_tests.front(), first);
  EXPECT_FALSE(moved.plain_tests.front()->ignore);
  // The registry's own record must keep its flag, since the mode changes only the copy.
  EXPECT_TRUE(registry.front().ignore);
}

TEST(SelectTests, MustPanicExclusionDropsBothPanicKindsBeforeIgnoredOnly) {
  const auto registry = mixed_registry();
  RunOptions o;
  o.exclude_must_panic = true;
  // Both must-panic entries go, whether or not they ask for a message.
  EXPECT_EQ(names(select_tests(o, registry)), (Names{"a_ignored", "c_bench", "e_ignored_bench"}));
  // The exclusion stays on, so the two conditions apply together; neither ignored entry expects a
  // panic, and both remain.
  o.ignored_mode = IgnoredMode::Only;
  EXPECT_EQ(names(select_tests(o, registry)), (Names{"a_ignored", "e_ignored_bench"}));
}

TEST(PlanRun, BenchmarksAreMeasuredOnlyInBenchmarkMode) {
  const auto registry = mixed_registry();
  // The skip removes "b_any_panic" and "d_panic_with_message", which accounts for the 2 filtered
  // out in both halves of the test.
  RunOptions o = skipping({"panic"});

  RunPlan as_tests = plan_run(o, registry);
  EXPECT_EQ(names(as_tests.plain_tests), (Names{"a_ignored", "c_bench", "e_ignored_bench"}));
  EXPECT_TRUE(as_tests.benchmarks.empty());
  // Index 1 is "c_bench": outside benchmark mode it joins the plain list but keeps its benchmark
  // kind.
  EXPECT_EQ(as_tests.plain_tests[1]->run.kind, RunFunction::Kind::Benchmark);
  EXPECT_EQ(as_tests.filtered_out, 2u);

  // The ignored benchmark moves to the measured list as well, so the split goes by kind and not by
  // the ignored flag.
  o.benchmark_mode = true;
  RunPlan measured = plan_run(o, registry);
  EXPECT_EQ(names(measured.plain_tests), (Names{"a_ignored"}));
  EXPECT_EQ(names(measured.benchmarks), (Names{"c_bench", "e_ignored_bench"}));
  EXPECT_EQ(measured.filtered_out, 2u);
}

TEST(PlanRun, SeedShufflesPlainTestsButNotBenchmarks) {
  std::vector<TestDescriptor> registry = kSuite;
  for (const char* name : {"x_bench", "y_bench", "z_bench"}) {
    registry.push_back(test_named(name));
    registry.back().run = RunFunction::of_benchmark(passing_benchmark);
  }
  RunOptions o;
  o.benchmark_mode = true;
  o.shuffle_seed = 7;
  const RunPlan plan = plan_run(o, registry);
  EXPECT_EQ(plan.seed, std::optional<std::uint64_t>(7));
  // The same order as ShuffleOrder expects for seed 7 and these three names alone. The benchmarks
  // are split off before the names are hashed, so they have no influence on it.
  EXPECT_EQ(names(plan.plain_tests),
            (Names{"stdin_body_accepted", "positional_mangled_body_rejected", "message_file_body_accepted"}));
  EXPECT_EQ(names(plan.benchmarks), (Names{"x_bench", "y_bench", "z_bench"}));
}

TEST(ShuffleOrder, WorkedExamples) {
  struct Case {
    std::uint64_t seed;
    Names input;
    Names expected;
  };
  const Names all = {"message_file_body_accepted", "positional_mangled_body_rejected", "stdin_body_accepted"};
  // These orders pin the exact algorithm. Any change to the hashed bytes, the hash or the swap
  // rule may break them, and then an old seed would no longer repeat its run. The two-name row
  // shows that the hash follows the list at hand, and the empty one that nothing is divided by
  // zero.
  const std::vector<Case> cases = {
      {0, all, {"message_file_body_accepted", "stdin_body_accepted", "positional_mangled_body_rejected"}},
      {7, all, {"stdin_body_accepted", "positional_mangled_body_rejected", "message_file_body_accepted"}},
      {7,
       {"message_file_body_accepted", "stdin_body_accepted"},
       {"stdin_body_accepted", "message_file_body_accepted"}},
      {7, {}, {}},
  };
  for (const Case& c : cases) {
    std::vector<TestDescriptor> records;
    for (const std::string& name : c.input) records.push_back(test_named(name));
    TestRecords entries;
    // Pointers are taken only once `records` is full, because a push_back that reallocates would
    // leave earlier ones dangling.
    for (const TestDescriptor& record : records) entries.push_back(&record);
    shuffle_order(c.seed, entries);
    EXPECT_EQ(names(entries), c.expected) << "seed " << c.seed;
  }
}

TEST(ChooseSeed, GivenSeedWinsThenClockThenNone) {
  // A fixed clock makes the derived seed predictable; its count of nanoseconds must come back
  // unchanged.
  const WallClock clock = [] { return std::chrono::nanoseconds(1'700'000'000'123'456'789); };
  RunOptions o;
  EXPECT_EQ(choose_seed(o, clock), std::nullopt);
  o.shuffle = true;
  EXPECT_EQ(choose_seed(o, clock), std::optional<std::uint64_t>(1'700'000'000'123'456'789));
  o.shuffle = false;
  // 0 is a real seed, not a sign for "none": it is used with `shuffle` off and, below, takes
  // precedence over the clock with `shuffle` on.
  o.shuffle_seed = 0;
  EXPECT_EQ(choose_seed(o, clock), std::optional<std::uint64_t>(0));
  o.shuffle = true;
  EXPECT_EQ(choose_seed(o, clock), std::optional<std::uint64_t>(0));
}

TEST(ChooseSeed, ClockBefore1970IsFatal) {
  RunOptions o;
  o.shuffle = true;
  try {
    // One nanosecond before the epoch is the nearest value that must be refused. The panic arrives
    // here as a Panic exception; if none is thrown, FAIL() ends the test.
    choose_seed(o, [] { return std::chrono::nanoseconds(-1); });
    FAIL() << "no panic";
  } catch (const Panic& p) {
    EXPECT_EQ(p.message(), "Failed to get system time");
  }
}

TEST(ChooseSeed, SystemClockSeedRepeatsTheOrderAsAGivenSeed) {
  RunOptions o;
  o.shuffle = true;
  const RunPlan timed = plan_run(o, kSuite);
  ASSERT_TRUE(timed.seed);
  // A count in seconds would be near 1.6 thousand million, far below this bound. The check also
  // needs a machine clock later than September 2020.
  EXPECT_GT(*timed.seed, 1'600'000'000'000'000'000u);  // nanoseconds, not seconds
  // Turned off so that the second plan can only take its order from the given seed. Equal names
  // then show that a reported seed is enough to repeat a run.
  o.shuffle = false;
  o.shuffle_seed = timed.seed;
  EXPECT_EQ(names(plan_run(o, kSuite).plain_tests), names(timed.plain_tests));
}

}  // namespace
}  // namespace runner
