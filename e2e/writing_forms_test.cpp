// Black-box tests of typed tests, sections and the failing call's own text in a
// failure report, judged by running the program written with them.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "e2e/run_program.h"
#include "platform/temp_dir.h"
#include "runner/golden_files.h"

namespace {

using e2e::run_program;

// Compares with, or under ITEST_UPDATE_GOLDEN=1 rewrites, e2e/expected/writing/NAME.
void expect_as_in(const std::string& actual, const std::string& name) {
  golden_files::expect_matches(actual, "e2e/expected/writing/" + name);
}

// Run times vary, and so do the fixture's positions and its count of other tests: with
// every edit, with the compiler (the column of a call's name or of its parenthesis) and
// with the platform's separator.
std::string normalised(const std::string& report) {
  const std::string timeless =
      std::regex_replace(report, std::regex(R"(finished in \d+\.\d\ds)"), "finished in <time>");
  const std::string uncounted =
      std::regex_replace(timeless, std::regex(R"(\d+ filtered out)"), "<n> filtered out");
  return std::regex_replace(uncounted, std::regex(R"([^ \n]*writing_tests\.cpp:\d+:\d+)"),
                            "writing_tests.cpp:<line>:<col>");
}

TEST(WritingForms, AFailureShowsTheCallAsWrittenAndItsSectionPath) {
  for (const auto& [selection, expected] :
       {std::pair{"calls::", "calls.txt"}, {"sections::failing", "sections.txt"}}) {
    const auto run = run_program(WRITING_TESTS_PATH, {"--test-threads", "1", selection});
    EXPECT_EQ(run.exit_code, 101u);
    expect_as_in(normalised(run.stdout_bytes), expected);
  }
}

TEST(WritingForms, WithoutItsSourceFileAFailureShowsNoCall) {
  const platform::TempDir elsewhere = std::move(platform::create_temp_dir().value());
  const std::filesystem::path copy =
      std::filesystem::path(elsewhere.path()) / std::filesystem::path(WRITING_TESTS_PATH).filename();
  std::filesystem::copy_file(WRITING_TESTS_PATH, copy);
  platform::Command command;
  command.program = copy.string();
  command.args = {"--exact", "calls::one_line"};
  command.working_directory = elsewhere.path();
  const auto run = e2e::run_command(command);
  EXPECT_EQ(run.exit_code, 101u);
  EXPECT_NE(run.stdout_bytes.find(" right: [\"a\", \"c\"]\nnote: "), std::string::npos) << run.stdout_bytes;
}

// Every leaf section is one pass through the body, from its start.
TEST(WritingForms, TheBodyRunsFromItsStartForEachLeafSection) {
  const auto run = run_program(WRITING_TESTS_PATH, {"--exact", "sections::paths", "--show-output"});
  EXPECT_EQ(run.exit_code, 0u);
  EXPECT_NE(
      run.stdout_bytes.find(
          "---- sections::paths stdout ----\nset-up 1\npush / then pop: 1\nset-up 2\npush / then clear: 0\n"
          "set-up 3\nclear: 0\n"),
      std::string::npos)
      << run.stdout_bytes;
  EXPECT_NE(run.stdout_bytes.find("1 passed; 0 failed"), std::string::npos) << run.stdout_bytes;
}

TEST(WritingForms, EachTypeOfATypedTestIsATestOfItsOwn) {
  const auto listed = run_program(WRITING_TESTS_PATH, {"--list", "typed::"});
  EXPECT_EQ(listed.exit_code, 0u);
  expect_as_in(listed.stdout_bytes, "typed_listing.txt");

  const auto one = run_program(WRITING_TESTS_PATH, {"--exact", "typed::stack<int>"});
  EXPECT_EQ(one.exit_code, 0u) << one.stdout_bytes;
  EXPECT_NE(one.stdout_bytes.find("test typed::stack<int> ... ok\n"), std::string::npos) << one.stdout_bytes;
  EXPECT_NE(one.stdout_bytes.find("1 passed; 0 failed; 0 ignored; 0 measured; "), std::string::npos);

  const auto shard = run_program(WRITING_TESTS_PATH, {"--list", "typed::"}, {{"ITEST_SHARD", "2/5"}});
  EXPECT_EQ(shard.stdout_bytes, "typed::sizes<int>: test\n\n1 test, 0 benchmarks\n");
}

}  // namespace
