/*
 * Drives the attempt-list reader from three sides: hand-written JSON, the writer's own output, and
 * damaged text that must yield no list at all.
 */
#include "runner/history/attempt_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace runner::history {
namespace {

// A list written by hand or by SQLite's JSON functions reads as the one the runner writes.
TEST(AttemptList, ReadsAnySpellingOfAList) {
  // The surrogate pair d83d, de00 joins to 0x1f600, four UTF-8 bytes. 7.0 and 12e2 fail the
  // whole-number parse, which stops before the end, and go through the decimal one.
  const auto attempts = read_attempt_list(
      " [ [\"caf\\u00e9 \\ud83d\\ude00 \\\"q\\\" \\/\\t\", 1, \"passed\", 7.0, \"\"] ,"
      "[\"b\",2,\"measured\",12e2,\"m\",2.5,1,4,\"1 2.5\"],[\"c\",1,\"ignored\",null,\"why\"] ]\n");
  ASSERT_TRUE(attempts);
  ASSERT_EQ(attempts->size(), 3u);
  EXPECT_EQ((*attempts)[0].test, "caf\xc3\xa9 \xf0\x9f\x98\x80 \"q\" /\t");
  EXPECT_EQ((*attempts)[0].duration_ns, 7);
  EXPECT_EQ((*attempts)[0].bench_samples, std::nullopt);
  EXPECT_EQ((*attempts)[1].outcome, "measured");
  EXPECT_EQ((*attempts)[1].duration_ns, 1200);
  EXPECT_EQ((*attempts)[1].bench_samples, (std::vector<double>{1, 2.5}));
  EXPECT_EQ((*attempts)[2].duration_ns, std::nullopt);
  // An empty list is still a list: the optional holds an empty vector, unlike refused text.
  EXPECT_TRUE(read_attempt_list("[]"));
}

TEST(AttemptList, WhatItWritesReadsBack) {
  AttemptRecord bench{"b\x01\\\"", 2, kMeasured, Duration(5), "line", SampleSummary{1, 0.5, 2}, {0.5, 2}};
  const std::vector<AttemptRecord> written = {{"a", 1, kFailed, std::nullopt, "x\ny", std::nullopt}, bench};
  const auto attempts = read_attempt_list(attempt_list_json(written));
  ASSERT_TRUE(attempts);
  ASSERT_EQ(attempts->size(), 2u);
  EXPECT_EQ((*attempts)[0].outcome, "failed");
  EXPECT_EQ((*attempts)[0].duration_ns, std::nullopt);
  EXPECT_EQ((*attempts)[1].test, "b\x01\\\"");
  EXPECT_EQ((*attempts)[1].duration_ns, 5);
  EXPECT_EQ((*attempts)[1].bench_samples, (std::vector<double>{0.5, 2}));
}

TEST(AttemptList, DamagedListsAreRefused) {
  for (const char* damaged :
       {"", "[", "[[\"a\",1,\"passed\",1,\"\"]", "[[\"a\",1,\"passed\",1]]",
        "[[\"a\",1,\"passed\",\"1\",\"\"]]", "[[1,1,\"passed\",1,\"\"]]",
        "[[\"a\",1,\"passed\",1,\"\",1,1,1,\"s\",9]]", "[[\"a\\x\",1,\"passed\",1,\"\"]]",
        "[[\"\\ud800\\u0041\",1,\"passed\",1,\"\"]]", "[] x", "{\"a\":1}"}) {
    EXPECT_FALSE(read_attempt_list(damaged)) << damaged;
  }
}

}  // namespace
}  // namespace runner::history
