// Black-box tests of registrations made to break a run: attributes outside the bounds of the
// run's settings and a NUL in a case label are refused before any test runs; "]]>" in a failure's
// text or a case label keeps every JUnit document well formed.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "e2e/run_program.h"
#include "platform/temp_dir.h"

namespace {

using e2e::Env;
using e2e::run_program;

const std::string kSource = "hostile_registrations.cpp";

// "line:column" of the `(` of the registration call whose name literal is `literal`.
std::string call_position(const std::string& literal) {
  const std::string source =
      e2e::read_file(std::string(ITEST_SOURCE_DIR) + "/e2e/fixtures/registered/" + kSource);
  const auto paren = source.rfind('(', source.find(literal));
  const auto line = std::count(source.begin(), source.begin() + static_cast<long>(paren), '\n') + 1;
  return std::to_string(line) + ":" + std::to_string(paren - source.rfind('\n', paren));
}

TEST(HostileRegistrations, AnAttributeOutsideTheRunSettingsBoundsStopsTheProgramBeforeAnyTest) {
  const struct {
    Env env;
    std::string refusal;
  } cases[] = {
      {{{"HOSTILE_TIMEOUT", "inf"}},
       "timeout(inf); it should be a number of seconds from 0.001 to 86400 (a day)"},
      {{{"HOSTILE_TIMEOUT", "1e300"}}, "timeout(1e+300); it should be"},
      {{{"HOSTILE_TIMEOUT", "nan"}}, "timeout(nan); it should be"},
      {{{"HOSTILE_TIMEOUT", "0"}}, "timeout(0); it should be"},
      {{{"HOSTILE_TIMEOUT", "-1"}}, "timeout(-1); it should be"},
      {{{"HOSTILE_TIMEOUT", "0.0009"}}, "timeout(0.0009); it should be"},
      {{{"HOSTILE_TIMEOUT", "86401"}}, "timeout(86401); it should be"},
      {{{"HOSTILE_RETRIES", "4294967295"}}, "retries(4294967295); it should be at most 100 reruns"},
      {{{"HOSTILE_RETRIES", "101"}}, "retries(101); it should be at most 100 reruns"},
      {{{"HOSTILE_SLOTS", "0"}}, "slots(0); it should be at least 1 thread"},
      {{{"HOSTILE_GROUP", "db,net"}}, "group(\"db,net\"); it should be a name without `,` or `=`"},
  };
  const std::string place = kSource + ":" + call_position("\"bad::attribute\"") + " has ";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.refusal);
    for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"--list"}}) {
      const auto result = run_program(HOSTILE_REGISTRATIONS_PATH, args, c.env);
      EXPECT_EQ(result.exit_code, 101u);
      EXPECT_EQ(result.stdout_bytes, "");
      EXPECT_TRUE(result.stderr_bytes.starts_with("error: the test \"bad::attribute\" registered at "))
          << result.stderr_bytes;
      const auto at = result.stderr_bytes.find(place);
      ASSERT_NE(at, std::string::npos) << result.stderr_bytes;
      EXPECT_TRUE(result.stderr_bytes.substr(at + place.size()).starts_with(c.refusal))
          << result.stderr_bytes;
      EXPECT_TRUE(result.stderr_bytes.ends_with(")\n") || result.stderr_bytes.ends_with("reruns\n") ||
                  result.stderr_bytes.ends_with("thread\n") || result.stderr_bytes.ends_with("`=`\n"));
    }
  }
  // The bounds themselves are accepted.
  for (const Env& env :
       {Env{{"HOSTILE_TIMEOUT", "86400"}, {"HOSTILE_RETRIES", "100"}}, Env{{"HOSTILE_TIMEOUT", "0.001"}},
        Env{{"HOSTILE_SLOTS", "4294967295"}, {"HOSTILE_GROUP", "database"}}}) {
    const auto result = run_program(HOSTILE_REGISTRATIONS_PATH, {"--exact", "a::prints"}, env);
    EXPECT_EQ(result.exit_code, 0u) << result.stderr_bytes;
  }
}

// A NUL ends the name on the command line of an isolated test's process: the label is refused in
// both modes rather than passing on threads and failing in isolation.
TEST(HostileRegistrations, ANulInACaseLabelIsRefusedInBothModes) {
  const std::string expected = "error: the test name \"each::labels[a\\0b]\" registered at ";
  for (const Env& mode : {Env{}, Env{{"ITEST_ISOLATION", "process"}}}) {
    Env env = mode;
    env.emplace_back("HOSTILE_NUL_LABEL", "1");
    const auto result = run_program(HOSTILE_REGISTRATIONS_PATH, {"each::"}, env);
    EXPECT_EQ(result.exit_code, 101u);
    EXPECT_EQ(result.stdout_bytes, "");
    EXPECT_TRUE(result.stderr_bytes.starts_with(expected)) << result.stderr_bytes;
    EXPECT_TRUE(result.stderr_bytes.ends_with(kSource + ":" + call_position("\"each::labels\"") +
                                              " holds a NUL character, which no command line can name\n"))
        << result.stderr_bytes;
  }
}

// Well-formed XML may hold "]]>" nowhere but as the end of a CDATA section.
void expect_no_stray_cdata_end(const std::string& document) {
  const std::string outside = std::regex_replace(document, std::regex(R"(<!\[CDATA\[[\s\S]*?\]\]>)"), "");
  EXPECT_EQ(outside.find("]]>"), std::string::npos) << document;
}

TEST(HostileRegistrations, CdataEndsInAFailureAndALabelKeepTheJunitDocumentsWellFormed) {
  const platform::TempDir dir = std::move(platform::create_temp_dir().value());
  const std::string file = dir.path() + "/r.xml";
  const auto result = run_program(HOSTILE_REGISTRATIONS_PATH,
                                  {"-Z", "unstable-options", "--format", "junit", "--test-threads", "1"},
                                  {{"ITEST_UNSTABLE", "1"}, {"ITEST_JUNIT_FILE", file}});
  EXPECT_EQ(result.exit_code, 101u) << result.stderr_bytes;
  const std::string written = e2e::read_file(file);
  for (const std::string& document : {result.stdout_bytes, written}) {
    EXPECT_NE(document.find("labels[x]]"), std::string::npos) << document;
    EXPECT_NE(document.find("a]]"), std::string::npos) << document;
    expect_no_stray_cdata_end(document);
  }
#ifndef _WIN32
  std::ofstream(dir.path() + "/stdout.xml", std::ios::binary) << result.stdout_bytes;
  for (const std::string& path : {file, dir.path() + "/stdout.xml"}) {
    EXPECT_EQ(run_program("xmllint", {"--noout", path}).exit_code, 0u) << e2e::read_file(path);
  }
#endif
}

}  // namespace

namespace {

// Under --bench as without it: ignored with its reason, not failed.
TEST(HostileRegistrations, ABenchmarkThatSkipsItselfIsIgnoredWithItsReason) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"bench::skips"}, {"--bench", "bench::skips"}}) {
    const auto result = run_program(HOSTILE_REGISTRATIONS_PATH, args);
    EXPECT_EQ(result.exit_code, 0u) << result.stdout_bytes;
    EXPECT_NE(result.stdout_bytes.find("bench::skips ... ignored, no device to measure\n"), std::string::npos)
        << result.stdout_bytes;
  }
}

}  // namespace

#ifndef _WIN32
namespace {

// Only a crash of its own passes a death test: a child killed from outside fails it.
TEST(HostileRegistrations, ADeathTestWhoseChildIsKilledFromOutsideFails) {
  const auto result = run_program(HOSTILE_REGISTRATIONS_PATH, {"death::killed"});
  EXPECT_EQ(result.exit_code, 101u);
  EXPECT_NE(result.stdout_bytes.find("expected the test process to crash, it ended by signal 9 (SIGKILL)"),
            std::string::npos)
      << result.stdout_bytes;
}

}  // namespace
#endif
