// Black-box tests of what a test writer gets: bodies with state, fixtures,
// shared resources, tables of cases and the non-fatal checks, judged by
// running a program written with all of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "e2e/run_program.h"
#include "platform/temp_dir.h"

namespace {

using e2e::Env;
using e2e::run_program;

// Whether `parts` occur in `text` one after another, in this order.
::testing::AssertionResult contains_in_order(const std::string& text, const std::vector<std::string>& parts) {
  // Where the next search begins: just past the previous match, so a part listed twice must occur
  // twice. In "a b a" the parts b, a are found, but b, b are not. Other text may stand between
  // parts.
  std::size_t from = 0;
  for (const std::string& part : parts) {
    const std::size_t at = text.find(part, from);
    // The failure names the first part not found and the offset the search for it began at.
    if (at == std::string::npos)
      return ::testing::AssertionFailure() << "missing after " << from << ": " << part;
    from = at + part.size();
  }
  return ::testing::AssertionSuccess();
}

TEST(Writing, EachCaseOfATableIsATestOfItsOwn) {
  // A case with a label is listed by it, as in doubles[one]; the others go by their index from 0.
  const auto listed = run_program(WRITING_TESTS_PATH, {"--list", "each::"});
  EXPECT_EQ(listed.exit_code, 0u);
  EXPECT_EQ(listed.stdout_bytes,
            "each::doubles[one]: test\n"
            "each::doubles[two]: test\n"
            "each::doubles[wrong]: test\n"
            "each::positive[0]: test\n"
            "each::positive[1]: test\n"
            "each::positive[2]: test\n"
            "\n6 tests, 0 benchmarks\n");

  // The name with its brackets selects a single case, so the failing case of the same table does
  // not affect the status.
  const auto one = run_program(WRITING_TESTS_PATH, {"--exact", "each::doubles[two]"});
  EXPECT_EQ(one.exit_code, 0u) << one.stdout_bytes;
  EXPECT_TRUE(contains_in_order(one.stdout_bytes, {"test each::doubles[two] ... ok", "1 passed; 0 failed"}));

  // One thread keeps the result lines in the order that contains_in_order expects. The case named
  // wrong fails on purpose, hence status 101.
  const auto table = run_program(WRITING_TESTS_PATH, {"--test-threads", "1", "each::doubles"});
  EXPECT_EQ(table.exit_code, 101u);
  EXPECT_TRUE(contains_in_order(
      table.stdout_bytes,
      {"test each::doubles[one] ... ok", "test each::doubles[two] ... ok",
       "test each::doubles[wrong] ... FAILED", "left: 6\n right: 7", "2 passed; 1 failed"}));
}

TEST(Writing, BodiesWithStateFixturesAndSharedResourcesPass) {
  const auto run =
      run_program(WRITING_TESTS_PATH, {"--test-threads", "1", "body::", "fixture::", "shared::"});
  // fixture::fails fails on purpose, to show that its fixture is torn down all the same.
  EXPECT_EQ(run.exit_code, 101u);
  EXPECT_TRUE(contains_in_order(
      run.stdout_bytes,
      {"test body::function_object ... ok", "test body::init_capture ... ok", "test body::move_only ... ok",
       "test fixture::fails ... FAILED", "test fixture::passes ... ok", "test shared::first ... ok",
       "test shared::second ... ok"}));
  // A fresh fixture per test, torn down also when its test fails.
  EXPECT_TRUE(contains_in_order(
      run.stdout_bytes, {"---- fixture::fails stdout ----\nset up\ntorn down\n", "left: 1\n right: 2"}));
  // The shared resource is released once, when the run has ended.
  EXPECT_TRUE(contains_in_order(run.stdout_bytes,
                                {"test result: FAILED. 6 passed; 1 failed", "expensive resource released"}));
  // Equal first and last positions mean a single occurrence. The check above is needed too: with
  // no occurrence both would be npos and equal.
  EXPECT_EQ(run.stdout_bytes.find("expensive resource released"),
            run.stdout_bytes.rfind("expensive resource released"));
}

TEST(Writing, FailuresOfExpectationsAreListedInOrderWithTheirContext) {
  // The expected line numbers are worked out from the fixture's source, so edits that move its
  // checks do not break this test.
  const std::string source =
      e2e::read_file(std::string(ITEST_SOURCE_DIR) + "/e2e/fixtures/writing/writing_tests.cpp");
  const auto line_of = [&](const std::string& code) {
    return "writing_tests.cpp:" +
           std::to_string(std::count(source.begin(), source.begin() + source.find(code), '\n') + 1) + ":";
  };
  const auto run = run_program(WRITING_TESTS_PATH, {"--exact", "checks::expectations"});
  EXPECT_EQ(run.exit_code, 101u);
  // The line of the first failed check is expected twice: in the panic message and again as the
  // first entry of the list. Row 1 gives 1 % 2 = 1 where 0 is wanted, and the context adds the
  // row.
  EXPECT_TRUE(contains_in_order(
      run.stdout_bytes,
      {"panicked at e2e", line_of("expect_eq(row % 2"), "3 checks failed:\n", line_of("expect_eq(row % 2"),
       ": check failed: left == right\n  left: 1\n right: 0\n  at: itest::expect_eq(row % 2, 0)\n  row: 1\n",
       line_of("expect(false"), ": check failed: condition is false: goes on\n", line_of("expect_lt(2, 1)"),
       ": check failed: left < right\n  left: 2\n right: 1\n"}))
      << run.stdout_bytes;
}

TEST(Writing, ChecksShowWhatFailed) {
  struct Case {
    const char* test;
    std::vector<std::string> shown;
  };
  // In the first case |1 - 1.25| = 0.25 exceeds the tolerance of 0.125; these values are exact in
  // binary, so they print without rounding. In the second the exception has the right type but the
  // wrong message.
  const std::vector<Case> cases = {
      {"checks::near",
       {"check failed: |left - right| <= tolerance\n       left: 1\n      right: 1.25\n difference: 0.25\n"
        "  tolerance: 0.125\n"}},
      {"checks::throws_text",
       {"check failed: expected an exception of type `std::invalid_argument` whose message contains "
        "\"digit\", "
        "got `std::invalid_argument` (too long)\n"}},
      {"checks::values",
       {"left: \"a\"\n right: nullopt\n", "left: 3\n right: \"x\"\n",
        "left: (1, \"b\", 2.5)\n right: (1, \"c\", 2.5)\n"}},
  };
  for (const Case& c : cases) {
    // Each check runs alone, so the text found can only come from its own report.
    const auto run = run_program(WRITING_TESTS_PATH, {"--exact", c.test});
    EXPECT_EQ(run.exit_code, 101u) << c.test;
    EXPECT_TRUE(contains_in_order(run.stdout_bytes, c.shown)) << c.test << "\n" << run.stdout_bytes;
  }
}

TEST(Writing, ASkippedTestIsReportedIgnoredWithItsReasonInEveryFormat) {
  struct Case {
    const char* format;
    std::vector<std::string> shown;
  };
  // The same skip in four formats. JUnit splits the name at the colons into a class name and a
  // test name, while the others keep it whole.
  const std::vector<Case> cases = {
      {"pretty",
       {"test skip::missing_resource ... ignored, no printer attached\n", "0 passed; 0 failed; 1 ignored"}},
      {"terse",
       {"i\n", "0 passed; 0 failed; 1 ignored",
        "test: skip::missing_resource, ignore_message: no printer attached\n"}},
      {"json",
       {R"({ "type": "test", "name": "skip::missing_resource", "event": "ignored", "message": "no printer attached" })",
        R"("passed": 0, "failed": 0, "ignored": 1,)"}},
      {"junit",
       {R"(failures="0" tests="1" skipped="1" >)",
        R"(<testcase classname="skip" name="missing_resource" time="0"><skipped message="no printer attached"/></testcase>)"}},
  };
  for (const Case& c : cases) {
    const auto run =
        run_program(WRITING_TESTS_PATH, {"-Zunstable-options", "--format", c.format, "skip::missing"},
                    {{"ITEST_UNSTABLE", "1"}});
    // A skipped test is no failure, so the run still succeeds.
    EXPECT_EQ(run.exit_code, 0u) << c.format;
    EXPECT_TRUE(contains_in_order(run.stdout_bytes, c.shown)) << c.format << "\n" << run.stdout_bytes;
  }
  // A test cannot skip away a failure it has already recorded.
  const auto late = run_program(WRITING_TESTS_PATH, {"--exact", "skip::after_a_failed_expectation"});
  // The failed expectation comes before the skip and wins: the test counts as failed, and ignored
  // stays at 0.
  EXPECT_EQ(late.exit_code, 101u);
  EXPECT_TRUE(contains_in_order(late.stdout_bytes,
                                {"... FAILED", "left: 1\n right: 2", "0 passed; 1 failed; 0 ignored"}));
}

TEST(Writing, DeathTestsPassOnlyWhenTheirChildEndsAsExpectedInEveryMode) {
  // Expected in this order: the result of each test by name, then the notes of the three failures,
  // then the totals. The failing tests show the three ways to miss: no crash, another status (4
  // for 3), and a crash without the wanted text.
  const std::vector<std::string> shown = {
      "test death::aborts ... ok\n",
      "test death::exits ... ok\n",
      "test death::lives_on ... FAILED\n",
      "test death::wrong_status ... FAILED\n",
      "test death::wrong_text ... FAILED\n",
      "note: expected the test process to crash, but the test ran to its end\n",
      "note: expected the test process to exit with status 3, it ended by status 4\n",
      "note: expected the test process to crash printing \"never printed\", its output does not contain it\n",
      "2 passed; 3 failed",
  };
  // Both modes must give the same lines, so a death test does not depend on how the run isolates
  // its tests.
  for (const char* mode : {"thread", "process"}) {
    const auto run =
        run_program(WRITING_TESTS_PATH, {"--test-threads", "1", "death::"}, {{"ITEST_ISOLATION", mode}});
    EXPECT_EQ(run.exit_code, 101u) << mode;
    EXPECT_TRUE(contains_in_order(run.stdout_bytes, shown)) << mode << "\n" << run.stdout_bytes;
  }
}

TEST(Writing, PerTestSettingsOverrideTheRunsAndAreListedForDiscovery) {
  // The run asks for no retries, yet limits::flaky passes on attempt 2: the test's own setting
  // wins over the run's.
  const auto run =
      run_program(WRITING_TESTS_PATH, {"--test-threads", "1", "limits::"}, {{"ITEST_RETRIES", "0"}});
  EXPECT_EQ(run.exit_code, 101u);
  // The note on the crashed process is matched only at its start, so how the crash is worded is
  // left open. That the totals follow shows that the crash did not end the run.
  EXPECT_TRUE(contains_in_order(
      run.stdout_bytes, {"test limits::flaky ... ok (flaky, passed on attempt 2)\n",
                         "test limits::hangs ... FAILED\n", "test limits::isolated_crash ... FAILED\n",
                         "note: test timed out after 0.5 s\n", "note: test process ", "1 passed; 2 failed"}))
      << run.stdout_bytes;

  const auto listed =
      run_program(WRITING_TESTS_PATH, {"-Zunstable-options", "--format", "json", "--list", "limits::"},
                  {{"ITEST_UNSTABLE", "1"}, {"ITEST_LIST_TEST_KIND", "1"}});
  EXPECT_EQ(listed.exit_code, 0u);
  // A closing brace right after a value shows that nothing else is listed for that test: the flaky
  // one has its retries but no timeout.
  EXPECT_TRUE(contains_in_order(
      listed.stdout_bytes,
      {R"("name": "limits::flaky")", R"("test_kind": "unit", "retries": 1 })", R"("name": "limits::hangs")",
       R"("test_kind": "unit", "timeout": 0.5 })", R"("name": "limits::isolated_crash")",
       R"("test_kind": "integration", "isolated": true })"}))
      << listed.stdout_bytes;
  // Without the discovery setting the listing stays as it always was.
  const auto plain =
      run_program(WRITING_TESTS_PATH, {"-Zunstable-options", "--format", "json", "--list", "limits::"},
                  {{"ITEST_UNSTABLE", "1"}});
  EXPECT_EQ(plain.stdout_bytes.find("timeout"), std::string::npos) << plain.stdout_bytes;
}

// A rerun, asked by the test or by the setting, starts afresh: in a child of its own under
// isolation, with the body as registered on a thread; passing, it is reported flaky.
TEST(Writing, ARerunHasAFreshProcessOrBodyAndIsFlaky) {
  struct Case {
    const char* test;
    // The isolation must come first, since the failure message takes the mode from the front
    // entry.
    Env settings;
    const char* attempts;  // what each attempt saw: attempts in its process, calls of its body
  };
  // On a thread the rerun is the second attempt in the same process, hence 2, but its body counts
  // calls from 1 again. Under isolation both numbers start again at 1.
  const Case cases[] = {
      {"reruns::own_attribute", {{"ITEST_ISOLATION", "process"}}, "1 1\n1 1\n"},
      {"reruns::own_attribute", {{"ITEST_ISOLATION", "thread"}}, "1 1\n2 1\n"},
      {"reruns::from_setting", {{"ITEST_ISOLATION", "process"}, {"ITEST_RETRIES", "1"}}, "1 1\n1 1\n"},
      {"reruns::from_setting", {{"ITEST_ISOLATION", "thread"}, {"ITEST_RETRIES", "1"}}, "1 1\n2 1\n"},
  };
  for (const Case& c : cases) {
    // A new directory for each case, because two cases run the same test and so use the same file
    // name.
    auto state = std::move(platform::create_temp_dir().value());
    Env settings = c.settings;
    settings.emplace_back("WRITING_STATE_DIR", state.path());
    const auto run = run_program(WRITING_TESTS_PATH, {"--exact", c.test}, settings);
    const std::string where = std::string(c.test) + " " + c.settings.front().second;
    // A flaky pass counts as a pass, so the run succeeds.
    EXPECT_EQ(run.exit_code, 0u) << where << "\n" << run.stdout_bytes;
    EXPECT_NE(run.stdout_bytes.find(std::string("test ") + c.test + " ... ok (flaky, passed on attempt 2)\n"),
              std::string::npos)
        << where << "\n"
        << run.stdout_bytes;
    // Drops the 8 characters of "reruns::", so reruns::own_attribute is read from the file
    // own_attribute.
    EXPECT_EQ(e2e::read_file(std::string(state.path()) + "/" + std::string(c.test).substr(8)), c.attempts)
        << where;
  }
}

TEST(Writing, ACrashInThreadModeNamesTheTestWithoutReportFiles) {
  const auto run = run_program(WRITING_TESTS_PATH, {"--exact", "crash::aborts"});
  // Only known to be nonzero: the status of an aborted process depends on the platform.
  EXPECT_NE(run.exit_code, 0u);
  // Matched up to the parenthesis, so the cause given inside it is left open.
  EXPECT_NE(run.stderr_bytes.find("error: the test `crash::aborts` ended the run ("), std::string::npos)
      << run.stderr_bytes;
}

}  // namespace
