// Black-box tests of a mock adapter: the program of MOCK_TESTS_PATH uses the
// mock library MOCK_LIBRARY names rightly and wrongly, and each wrong use must
// fail its test with the mock library's own message.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "e2e/run_program.h"

namespace {

// One row of the expectations. `shown` is searched only in that test's own report, and stays empty
// for a passing test, so nothing is searched there.
struct Expected {
  std::string test;
  std::string verdict;
  std::vector<std::string> shown;  // in the test's failure report
};

// The test looks its rows up with `at`, which throws for a key that is absent, so each value
// MOCK_LIBRARY can take needs an entry here.
const std::map<std::string, std::vector<Expected>> kByLibrary = {
    {"trompeloeil_tests",
     {{"mock::passes", "ok", {}},
      {"mock::unexpected_call",
       "FAILED",
       {"No match for call of send with signature void(int) with.", "param  _1 == 2"}},
      {"mock::unmet_expectation",
       "FAILED",
       {"Unfulfilled expectation:", "Expected transport.send(1) to be called once"}},
      {"mock::violated_sequence", "FAILED", {"Sequence mismatch for sequence \"order\""}}}},
    {"gmock_tests",
     {{"mock::passes", "ok", {}},
      {"mock::unexpected_call", "FAILED", {"Unexpected mock function call", "send(2)"}},
      {"mock::unmet_expectation",
       "FAILED",
       {"Actual function call count doesn't match EXPECT_CALL(transport, send(1))"}}}},
};

// Cuts one test's section out of the output, from its header up to the next line that starts with
// "---- ", or to the end for the last section. A missing header gives "", in which no expected
// piece is found, so the caller's checks fail.
std::string failure_report(const std::string& out, const std::string& test) {
  const std::size_t start = out.find("---- " + test + " stdout ----\n");
  if (start == std::string::npos) return "";
  const std::size_t end = out.find("\n---- ", start + 1);
  return out.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

TEST(MockAdapter, AWrongUseFailsItsTestWithTheMockLibrarysMessage) {
  const auto run = e2e::run_program(MOCK_TESTS_PATH, {"--test-threads", "1"});
  EXPECT_EQ(run.exit_code, 101u);
  for (const Expected& expected : kByLibrary.at(MOCK_LIBRARY)) {
    // The closing newline makes the verdict the end of the line, so "ok" with anything after it
    // does not match.
    EXPECT_NE(run.stdout_bytes.find("test " + expected.test + " ... " + expected.verdict + "\n"),
              std::string::npos)
        << expected.test << "\n"
        << run.stdout_bytes;
    const std::string report = failure_report(run.stdout_bytes, expected.test);
    for (const std::string& piece : expected.shown) {
      EXPECT_NE(report.find(piece), std::string::npos) << expected.test << ": " << piece << "\n" << report;
    }
  }
}

}  // namespace
