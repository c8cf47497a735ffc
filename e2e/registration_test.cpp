// Black-box tests of self-registration: they start programs whose tests
// register themselves from several translation units and a static library.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "e2e/run_program.h"
#include "platform/process.h"

namespace {

using e2e::Env;
using e2e::run_program;

// Binary mode keeps the bytes as they are on disk, so offsets in the string match those in the
// file. A file that can't be opened reads as "".
std::string read_source(const std::string& path) {
  std::ifstream file(std::string(ITEST_SOURCE_DIR) + "/" + path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

// "line:column" of the `(` of the registration call whose name literal is `literal`.
std::string call_position(const std::string& source, const std::string& literal) {
  // Takes the first occurrence, so the literal must not appear earlier in the source than in its
  // registration call.
  const auto name_at = source.find(literal);
  const auto paren = source.rfind('(', name_at);
  // On the first line `rfind` gives npos, and adding 1 wraps it to 0, the start of the text.
  const auto line_start = source.rfind('\n', paren) + 1;
  const auto line = std::count(source.begin(), source.begin() + static_cast<long>(paren), '\n') + 1;
  // Both numbers count from 1, the column in bytes. For "\n  test(\"a\"" the parenthesis is at
  // offset 7 and its line starts at 1, which gives "2:7".
  return std::to_string(line) + ":" + std::to_string(paren - line_start + 1);
}

// Source paths are relative to the project root; the Windows build writes backslashes.
std::string path_pattern(const std::string& path) {
  // Up to two separators are accepted because JSON escapes a backslash as two. "a/b" becomes
  // "a[\\/]{1,2}b"; dots in the path stay regex wildcards.
  return std::regex_replace(path, std::regex("/"), R"([\\/]{1,2})");
}

TEST(Registration, ListsTheTestsOfEveryTranslationUnitAndTheLibrarySortedByName) {
  const auto result = run_program(REGISTERED_PATH, {"--list"});
  EXPECT_EQ(result.exit_code, 0u);
  // The whole output is compared, so a test added to the fixtures needs its row and a new total
  // here. Names sort by their bytes: a quote comes before a bracket, and both before letters. The
  // literal with \x9F is split there because the "e" after it would be read as another hex digit.
  EXPECT_EQ(result.stdout_bytes,
            "arith::adds: test\n"
            "arith::subtracts: test\n"
            "attributes::benchmark: benchmark\n"
            "attributes::ignored: test\n"
            "attributes::integration: test\n"
            "attributes::should_panic_on_check: test\n"
            "attributes::skips_itself: test\n"
            "environment::without_discovery_settings: test\n"
            "fails::shows_both_values: test\n"
            "library::from_static_library: test\n"
            "names::\"quotes\" \\back\\slash\\ and\ttab: test\n"
            "names::[brackets] and ]==] closers: test\n"
            "names::commas, and more: test\n"
            "names::gr\xC3\xBC\xC3\x9F"
            "e/\xC3\xA9t\xC3\xA9 \xE2\x9C\x93: test\n"
            "names::semi;colons;: test\n"
            "output::from_a_thread: test\n"
            "typed::default_is_empty<int>: test\n"
            "typed::default_is_empty<std::__cxx11::basic_string<char, std::char_traits<char>, "
            "std::allocator<char> >>: test\n"
            "zeta::last: test\n"
            "\n18 tests, 1 benchmark\n");
}

TEST(Registration, RecordsTheFileAndPositionOfEachRegistrationCall) {
  const auto listing = run_program(REGISTERED_PATH, {"-Z", "unstable-options", "--format", "json", "--list"},
                                   {{"ITEST_UNSTABLE", "1"}})
                           .stdout_bytes;
  // The cases span two ordinary sources and the one of the static library, and include a benchmark
  // as well as tests.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"arith::adds", "e2e/fixtures/registered/first_tests.cpp"},
      {"attributes::integration", "e2e/fixtures/registered/first_tests.cpp"},
      {"attributes::benchmark", "e2e/fixtures/registered/first_tests.cpp"},
      {"arith::subtracts", "e2e/fixtures/registered/second_tests.cpp"},
      {"library::from_static_library", "e2e/fixtures/registered/library_tests.cpp"},
  };
  for (const auto& [name, file] : cases) {
    // The quotes around the name keep a longer name that merely contains it from being found.
    const std::string at = call_position(read_source(file), "\"" + name + "\"");
    const std::string line = at.substr(0, at.find(':'));
    const std::string column = at.substr(at.find(':') + 1);
    // "." does not match a line break, so name, path and position must stand in the same event.
    // The path may have any prefix, and the comma after the column keeps 1 from matching 12.
    const std::regex event("\"name\": \"" + name + R"(".*"source_path": "[^"]*)" + path_pattern(file) +
                           R"(", "start_line": )" + line + R"(, "start_col": )" + column + ",");
    EXPECT_TRUE(std::regex_search(listing, event)) << name << " registered at " << file << ":" << at << "\n"
                                                   << listing;
  }
}

TEST(Registration, RefusesANameRegisteredTwiceNamingBothPlaces) {
  const auto result = run_program(REGISTERED_TWICE_PATH, {});
  EXPECT_EQ(result.exit_code, 101u);
  // Empty stdout shows that the program stopped before it reported on any test.
  EXPECT_EQ(result.stdout_bytes, "");
  const std::string first = "e2e/fixtures/registered/duplicate_first.cpp";
  const std::string second = "e2e/fixtures/registered/duplicate_second.cpp";
  const std::string first_at = call_position(read_source(first), "\"same::name\"");
  const std::string second_at = call_position(read_source(second), "\"same::name\"");
  // Either place may come first: that is the order in which the linker put them.
  const std::string places = "(\\S*" + path_pattern(first) + ":" + first_at + " and at \\S*" +
                             path_pattern(second) + ":" + second_at + "|\\S*" + path_pattern(second) + ":" +
                             second_at + " and at \\S*" + path_pattern(first) + ":" + first_at + ")";
  // `regex_match` must cover all of stderr, so this one line has to be the only message.
  EXPECT_TRUE(std::regex_match(
      result.stderr_bytes,
      std::regex("error: the test name \"same::name\" is registered twice: at " + places + "\n")))
      << result.stderr_bytes;
}

TEST(Registration, AFailingCheckShowsBothValuesAtItsPosition) {
  const auto result = run_program(REGISTERED_PATH, {"--exact", "fails::shows_both_values"});
  EXPECT_EQ(result.exit_code, 101u);
  const std::string file = "e2e/fixtures/registered/first_tests.cpp";
  const std::string source = read_source(file);
  // The check is found by the start of its text, so this string must follow any change to that
  // call in the fixture.
  const auto check_at = source.find("itest::check_eq(std::string(\"tab");
  const auto line = std::count(source.begin(), source.begin() + static_cast<long>(check_at), '\n') + 1;
  // No 1 is added here, unlike in `call_position`: the distance is taken from the newline before
  // the line, not from the line's first character. With the newline at offset 0 and the
  // parenthesis at 7, the column is 7.
  const auto column = source.find('(', check_at) - source.rfind('\n', check_at);
  EXPECT_TRUE(std::regex_search(
      result.stdout_bytes, std::regex("panicked at \\S*" + path_pattern(file) + ":" + std::to_string(line) +
                                      ":" + std::to_string(column) + ":\r?\n")))
      << result.stdout_bytes;
  // The left value holds a real tab, which the report shows escaped as a backslash and a "t"; that
  // makes it distinguishable from the blank in the right value.
  EXPECT_NE(
      result.stdout_bytes.find("check failed: left == right\n  left: \"tab\\there\"\n right: \"tab here\"\n"),
      std::string::npos)
      << result.stdout_bytes;
}

TEST(Registration, RunsEveryOtherTestWithItsAttributes) {
  // Skipping "fails::" leaves out the one test that is meant to fail, so the run can end with
  // status 0.
  const auto result = run_program(REGISTERED_PATH, {"--skip", "fails::", "--test-threads", "1"});
  EXPECT_EQ(result.exit_code, 0u) << result.stdout_bytes;
  // The totals agree with the listing of 18 tests and 1 benchmark: 16 passed, 2 ignored and 1
  // filtered out make 19. The benchmark counts as passed, not as measured. The last piece stops at
  // the semicolon, before the part that follows the counts.
  for (const std::string line :
       {"test attributes::should_panic_on_check - should panic ... ok\n",
        "test attributes::ignored ... ignored, needs a printer\n",
        "test attributes::skips_itself ... ignored, no printer attached\n",
        "test library::from_static_library ... ok\n", "test arith::subtracts ... ok\n",
        "test result: ok. 16 passed; 0 failed; 2 ignored; 0 measured; 1 filtered out;"}) {
    EXPECT_NE(result.stdout_bytes.find(line), std::string::npos) << line << "\n" << result.stdout_bytes;
  }
}

// itest::run returns the status, so that a `main` of its own goes on after the run, failed or not.
TEST(Registration, CodeAfterTheRunInMainRunsWithItsStatus) {
  struct Case {
    std::vector<std::string> args;
    unsigned status;
  };
  // One case for each way a run can end: a pass, a failed test, a listing without a run, and an
  // option that is refused. The last two show that `main` goes on even when no test was started.
  const Case cases[] = {
      {{"--exact", "arith::adds"}, 0},
      {{"--exact", "fails::shows_both_values"}, 101},
      {{"--list"}, 0},
      {{"--no-such-option"}, 101},
  };
  for (const Case& c : cases) {
    const auto result = run_program(REGISTERED_OWN_MAIN_PATH, c.args);
    EXPECT_EQ(result.exit_code, c.status) << c.args.front();
    // The fixture prints through std::cout, which on Windows ends its line with "\r\n".
    std::string printed = result.stdout_bytes;
    // Only the copy loses its "\r"; the failure message below still prints the output as it came.
    std::erase(printed, '\r');
    const std::string tear_down = "global tear-down after the run, status " + std::to_string(c.status) + "\n";
    // `ends_with` proves the order as well: the line must come after everything the run itself
    // printed.
    EXPECT_TRUE(printed.ends_with(tear_down)) << c.args.front() << "\n" << result.stdout_bytes;
  }
}

TEST(Registration, ThreadsStartedThroughTheRunnerPrintIntoTheTestsCapture) {
  // The test passes, so its captured output appears only because of --show-output.
  const auto result = run_program(REGISTERED_PATH, {"--exact", "output::from_a_thread", "--show-output"});
  EXPECT_EQ(result.exit_code, 0u);
  // The header and the text are matched as one string, so the thread's line must be in this test's
  // section and come first there. Finding the text elsewhere in the output would not be enough.
  EXPECT_NE(result.stdout_bytes.find("---- output::from_a_thread stdout ----\nprinted by a thread\n"),
            std::string::npos)
      << result.stdout_bytes;
}

}  // namespace
