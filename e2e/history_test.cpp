// The run history from outside: runs of the history fixture recorded in one database file, the
// orders taken from it, many runs writing at once, files that are not a history, and repeated
// rounds.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#if HISTORY_AVAILABLE
#include <sqlite3.h>
#endif

#include "e2e/run_program.h"
#include "platform/temp_dir.h"

namespace {

using e2e::Env;
using e2e::run_program;

const std::string kFixture = HISTORY_FIXTURE_PATH;

// A fresh folder for each test, removed at its end: a folder of its own, whose name no other
// process can share (under Wine every program of a prefix shares one temporary folder).
class HistoryTest : public testing::Test {
 protected:
  void SetUp() override {
#if !HISTORY_AVAILABLE
    GTEST_SKIP() << "the run history is not available in this build";
#endif
    auto made = platform::create_temp_dir();
    ASSERT_TRUE(made.ok());
    dir_.emplace(std::move(made.value()));
  }

  std::string database() const {
    return (folder() / "history.db").string();
  }

  // Runs the fixture on one thread with the history, the JSON stream on standard output.
  platform::RunResult run(Env env, std::vector<std::string> args = {}) const {
    env.emplace_back("ITEST_HISTORY", database());
    env.emplace_back("ITEST_UNSTABLE", "1");
    std::vector<std::string> all = {"-Zunstable-options", "--format", "json", "--test-threads", "1"};
    all.insert(all.end(), args.begin(), args.end());
    return run_program(kFixture, all, env);
  }

  // One number the database answers.
  long long query(const std::string& sql) const {
#if HISTORY_AVAILABLE
    sqlite3* db = nullptr;
    long long value = -1;
    if (sqlite3_open_v2(database().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
      sqlite3_stmt* statement = nullptr;
      if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
          sqlite3_step(statement) == SQLITE_ROW) {
        value = sqlite3_column_int64(statement, 0);
      }
      sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return value;
#else
    (void)sql;
    return -1;
#endif
  }

  // Changes the database behind the program's back.
  void execute(const std::string& sql) const {
#if HISTORY_AVAILABLE
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(database().c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
#else
    (void)sql;
#endif
  }

  // Every recorded attempt's duration: alpha 10 ms, beta 50, gamma 30, flaky::alternating 20, and
  // none for delta. A run's attempts are one JSON list, rewritten here entry by entry.
  void set_durations_by_hand() const {
    execute(
        "UPDATE run_attempts SET list = (SELECT json_group_array(json(json_set(item.value, '$[3]', "
        "CASE item.value ->> 0 WHEN 'alpha' THEN 10000000 WHEN 'beta' THEN 50000000 "
        "WHEN 'gamma' THEN 30000000 WHEN 'flaky::alternating' THEN 20000000 END))) "
        "FROM json_each(list) AS item)");
  }

  std::filesystem::path folder() const {
    return dir_->path();
  }

  std::optional<platform::TempDir> dir_;  // removed when the test ends
};

// The tests in the order the JSON stream shows them started.
std::vector<std::string> started_order(const std::string& json) {
  static const std::regex started(R"re(\{ "type": "test", "event": "started", "name": "([^"]+)" \})re");
  std::vector<std::string> names;
  for (auto it = std::sregex_iterator(json.begin(), json.end(), started); it != std::sregex_iterator();
       ++it) {
    names.push_back((*it)[1]);
  }
  return names;
}

// The one line of standard error, which must be an error line.
void expect_one_error_line(const platform::RunResult& result, const std::string& must_contain) {
  EXPECT_EQ(result.exit_code, 101u);
  EXPECT_TRUE(result.stderr_bytes.starts_with("error: ")) << result.stderr_bytes;
  EXPECT_EQ(std::count(result.stderr_bytes.begin(), result.stderr_bytes.end(), '\n'), 1)
      << result.stderr_bytes;
  EXPECT_NE(result.stderr_bytes.find(must_contain), std::string::npos) << result.stderr_bytes;
  EXPECT_EQ(result.stdout_bytes, "");
}

TEST_F(HistoryTest, FailedFirstRunsLastRunsFailuresFirstAndOnlyFailedRunsThemAlone) {
  EXPECT_EQ(run({{"HISTORY_FAIL", "gamma,delta"}}).exit_code, 101u);
  EXPECT_EQ(run({}).exit_code, 0u);  // no order setting: the order stays, and all pass
  // The second run passed everything: nothing failed any more.
  auto ordered = run({{"ITEST_ORDER", "failed-first"}, {"HISTORY_FAIL", "delta"}});
  EXPECT_EQ(ordered.exit_code, 101u);
  EXPECT_EQ(started_order(ordered.stdout_bytes),
            (std::vector<std::string>{"alpha", "beta", "gamma", "delta", "flaky::alternating"}));
  auto failed_first = run({{"ITEST_ORDER", "failed-first"}});
  EXPECT_EQ(failed_first.exit_code, 0u) << failed_first.stderr_bytes;
  EXPECT_EQ(started_order(failed_first.stdout_bytes),
            (std::vector<std::string>{"delta", "alpha", "beta", "gamma", "flaky::alternating"}));
  // delta passed just now: the latest run failed nothing.
  auto only_failed = run({{"ITEST_ONLY", "failed"}, {"HISTORY_FAIL", "beta"}});
  EXPECT_EQ(only_failed.exit_code, 0u) << only_failed.stderr_bytes;
  EXPECT_EQ(started_order(only_failed.stdout_bytes), std::vector<std::string>{});
  EXPECT_NE(only_failed.stderr_bytes.find("ITEST_ONLY=failed: no selected test failed"), std::string::npos);
  EXPECT_EQ(std::count(only_failed.stderr_bytes.begin(), only_failed.stderr_bytes.end(), '\n'), 1);
  EXPECT_NE(only_failed.stdout_bytes.find("\"filtered_out\": 5"), std::string::npos)
      << only_failed.stdout_bytes;

  EXPECT_EQ(run({{"HISTORY_FAIL", "beta,gamma"}}).exit_code, 101u);
  auto only_those = run({{"ITEST_ONLY", "failed"}, {"ITEST_ORDER", "failed-first"}});
  EXPECT_EQ(started_order(only_those.stdout_bytes), (std::vector<std::string>{"beta", "gamma"}));
  EXPECT_EQ(query("SELECT count(*) FROM runs"), 7);
}

TEST_F(HistoryTest, SlowFirstOrdersByRecordedDurationsWithinEachShard) {
  EXPECT_EQ(run({}).exit_code, 0u);
  // Durations set by hand, so that the order does not depend on the machine; delta has none and
  // counts as the median of the others (the lower middle of 10, 20, 30, 50 ms: 20 ms).
  set_durations_by_hand();
  auto whole = run({{"ITEST_ORDER", "slow-first"}});
  EXPECT_EQ(whole.exit_code, 0u) << whole.stderr_bytes;
  EXPECT_EQ(started_order(whole.stdout_bytes),
            (std::vector<std::string>{"beta", "gamma", "delta", "flaky::alternating", "alpha"}));
  // Shards pick their tests as without the order (alpha, gamma, flaky | beta, delta) and only
  // reorder them. Every run since the first was recorded with its measured durations, so the
  // shards go back to the first run's by keeping only it.
  execute("DELETE FROM run_attempts WHERE run_id > 1");
  std::vector<std::string> both;
  for (const std::string shard : {"1/2", "2/2"}) {
    auto result = run({{"ITEST_ORDER", "slow-first"}, {"ITEST_SHARD", shard}});
    EXPECT_EQ(result.exit_code, 0u) << result.stderr_bytes;
    const auto order = started_order(result.stdout_bytes);
    both.insert(both.end(), order.begin(), order.end());
  }
  EXPECT_EQ(both, (std::vector<std::string>{"gamma", "flaky::alternating", "alpha", "beta", "delta"}));
}

// Shards balanced by recorded times: the shards of one run share a label whose runs are not
// read, so the shard that ends first does not change the times the other reads.
TEST_F(HistoryTest, ShardsByTimeFromTheHistorySplitAlikeWhateverRanFirst) {
  EXPECT_EQ(run({{"ITEST_RUN_LABEL", "build-6"}}).exit_code, 0u);
  // delta has no time and counts as the median of the others: 25 ms.
  set_durations_by_hand();
  const std::vector<std::vector<std::string>> expected = {{"beta", "flaky::alternating"},
                                                          {"alpha", "gamma", "delta"}};
  for (std::size_t shard = 0; shard < 2; ++shard) {
    auto result = run({{"ITEST_SHARD_BY", "time"},
                       {"ITEST_SHARD", std::to_string(shard + 1) + "/2"},
                       {"ITEST_RUN_LABEL", "build-7"}});
    EXPECT_EQ(result.exit_code, 0u) << result.stderr_bytes;
    EXPECT_EQ(started_order(result.stdout_bytes), expected[shard]) << shard;
  }
  expect_one_error_line(run({{"ITEST_SHARD_BY", "time"}, {"ITEST_SHARD", "1/2"}}),
                        "ITEST_SHARD_BY=time from the run history needs ITEST_RUN_LABEL");
}

// Under --bench each benchmark is set against the previous run of the label, or the one named.
TEST_F(HistoryTest, BenchmarksAreComparedWithAnEarlierRunsSamples) {
  const auto bench = [&](Env env) {
    env.emplace_back("ITEST_HISTORY", database());
    return run_program(SHOWCASE_PATH, {"--bench", "bench::arithmetic", "bench::copy_64k"}, env);
  };
  const auto first = bench({{"ITEST_RUN_LABEL", "v1"}});
  EXPECT_EQ(first.exit_code, 0u) << first.stderr_bytes;
  EXPECT_NE(first.stdout_bytes.find("\nbenchmarks against the previous run labelled `v1`:\n"
                                    "bench::arithmetic: not measured there\n"),
            std::string::npos)
      << first.stdout_bytes;
  const std::regex compared(
      R"(\nbenchmarks against the newest run labelled `v1`:\n)"
      R"(bench::arithmetic: (faster|slower|no change), [0-9]+\.[0-9]{2}x the median \(p (=|<) [01]\.[0-9]{3}\)\n)"
      R"(bench::copy_64k: (faster|slower|no change), [0-9]+\.[0-9]{2}x the median \(p (=|<) [01]\.[0-9]{3}\)\n$)");
  const auto second = bench({{"ITEST_RUN_LABEL", "v2"}, {"ITEST_BENCH_BASELINE", "v1"}});
  EXPECT_EQ(second.exit_code, 0u) << second.stderr_bytes;
  EXPECT_TRUE(std::regex_search(second.stdout_bytes, compared)) << second.stdout_bytes;
  EXPECT_EQ(query("SELECT count(*) FROM attempts WHERE bench_samples_ns IS NOT NULL"), 4);
}

TEST_F(HistoryTest, EveryConcurrentRunIsRecorded) {
  constexpr int kWriters = 8;
  std::vector<std::thread> writers;
  std::vector<platform::RunResult> results(kWriters);
  for (int i = 0; i < kWriters; ++i) {
    writers.emplace_back([&, i] { results[i] = run({{"ITEST_RUN_LABEL", "writer-" + std::to_string(i)}}); });
  }
  for (std::thread& writer : writers) writer.join();
  for (int i = 0; i < kWriters; ++i)
    EXPECT_EQ(results[i].exit_code, 0u) << "writer " << i << ": " << results[i].stderr_bytes;
  EXPECT_EQ(query("SELECT count(*) FROM runs"), kWriters);
  EXPECT_EQ(query("SELECT count(DISTINCT label) FROM runs"), kWriters);
  EXPECT_EQ(query("SELECT count(*) FROM attempts"), kWriters * 5);
}

TEST_F(HistoryTest, KeepsTheNewestRunsOnly) {
  for (int i = 0; i < 5; ++i) EXPECT_EQ(run({{"ITEST_HISTORY_KEEP", "3"}}).exit_code, 0u);
  EXPECT_EQ(query("SELECT count(*) FROM runs"), 3);
  EXPECT_EQ(query("SELECT min(id) FROM runs"), 3);
  EXPECT_EQ(query("SELECT count(*) FROM attempts WHERE run_id < 3"), 0);
  EXPECT_EQ(query("SELECT count(*) FROM attempts"), 15);
}

// A history written with one table row per attempt (schema version 1) keeps its runs: the next
// run moves them into one list per run and reads them.
TEST_F(HistoryTest, AVersionOneHistoryKeepsItsRunsAndIsReadAsBefore) {
  execute(R"(
    CREATE TABLE runs(id INTEGER PRIMARY KEY, started_at TEXT NOT NULL, duration_ns INTEGER NOT NULL,
      command_line TEXT NOT NULL, settings TEXT NOT NULL, label TEXT);
    CREATE TABLE attempts(run_id INTEGER NOT NULL REFERENCES runs(id), seq INTEGER NOT NULL,
      test TEXT NOT NULL, attempt INTEGER NOT NULL, outcome TEXT NOT NULL, duration_ns INTEGER,
      message TEXT NOT NULL, bench_median_ns REAL, bench_min_ns REAL, bench_max_ns REAL,
      bench_samples_ns TEXT, PRIMARY KEY(run_id, seq)) WITHOUT ROWID;
    INSERT INTO runs VALUES(1, '2026-03-01T12:00:00Z', 5, 'old', '', 'v1');
    INSERT INTO attempts VALUES
      (1, 1, 'gamma', 1, 'failed', 7, 'it said "no"', NULL, NULL, NULL, NULL),
      (1, 2, 'gamma', 2, 'passed', 8, '', NULL, NULL, NULL, NULL),
      (1, 3, 'delta', 1, 'failed', 9, 'broken', NULL, NULL, NULL, NULL),
      (1, 4, 'bench::b', 1, 'measured', 3, '', 2.5, 1.5, 4.0, '1.5 2.5 4');
    PRAGMA user_version = 1;)");
  // delta's failure is the latest result; gamma passed on its rerun.
  auto ordered = run({{"ITEST_ORDER", "failed-first"}});
  EXPECT_EQ(ordered.exit_code, 0u) << ordered.stderr_bytes;
  EXPECT_EQ(started_order(ordered.stdout_bytes),
            (std::vector<std::string>{"delta", "alpha", "beta", "gamma", "flaky::alternating"}));
  EXPECT_EQ(query("PRAGMA user_version"), 2);
  EXPECT_EQ(query("SELECT count(*) FROM attempts"), 4 + 5);
  EXPECT_EQ(query("SELECT count(*) FROM attempts WHERE run_id = 1 AND seq = 1 AND test = 'gamma' AND "
                  "attempt = 1 AND duration_ns = 7 AND message = 'it said \"no\"'"),
            1);
  EXPECT_EQ(query("SELECT count(*) FROM attempts WHERE seq = 4 AND bench_median_ns = 2.5 AND "
                  "bench_max_ns = 4.0 AND bench_samples_ns = '1.5 2.5 4'"),
            1);
}

// A run's attempt list that is no longer one (changed by hand) is an error line when it is read.
TEST_F(HistoryTest, ADamagedAttemptListIsAnErrorWhenRead) {
  EXPECT_EQ(run({}).exit_code, 0u);
  execute("UPDATE run_attempts SET list = '[[\"alpha\", 1,'");
  expect_one_error_line(run({{"ITEST_ORDER", "failed-first"}}), "the attempts of run 1 are damaged");
}

TEST_F(HistoryTest, FileThatIsNotAHistoryIsAnErrorAndStaysAsItWas) {
  struct Case {
    const char* what;
    const char* sql;  // made with SQLite; nothing: the garbage bytes below
  };
  const Case cases[] = {
      {"garbage bytes", nullptr},
      {"another program's database", "CREATE TABLE notes(text TEXT);"},
      {"another schema version", "CREATE TABLE runs(id INTEGER); PRAGMA user_version = 7;"},
      {"version 1 without its tables", "CREATE TABLE runs(id INTEGER); PRAGMA user_version = 1;"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(database());
    if (c.sql == nullptr) {
      std::ofstream(database(), std::ios::binary) << std::string(4096, '\x5a') << "not a database";
    } else {
#if HISTORY_AVAILABLE
      sqlite3* db = nullptr;
      ASSERT_EQ(sqlite3_open(database().c_str(), &db), SQLITE_OK);
      ASSERT_EQ(sqlite3_exec(db, c.sql, nullptr, nullptr, nullptr), SQLITE_OK);
      sqlite3_close(db);
#endif
    }
    const std::string before = e2e::read_file(database());
    auto result = run({});
    SCOPED_TRACE(c.what);
    expect_one_error_line(result, "ITEST_HISTORY=`" + database() + "`");
    EXPECT_EQ(e2e::read_file(database()), before);
  }
}

TEST(HistorySettings, OrdersWithoutAHistoryAndBadValuesAreRefused) {
  const std::vector<std::pair<Env, std::string>> cases = {
      {{{"ITEST_ORDER", "failed-first"}}, "ITEST_HISTORY"},
      {{{"ITEST_ONLY", "failed"}}, "ITEST_HISTORY"},
      {{{"ITEST_HISTORY", "x.db"}, {"ITEST_ORDER", "fastest"}}, "ITEST_ORDER"},
      {{{"ITEST_HISTORY", "x.db"}, {"ITEST_ONLY", "passed"}}, "ITEST_ONLY"},
      {{{"ITEST_HISTORY", "x.db"}, {"ITEST_HISTORY_KEEP", "0"}}, "ITEST_HISTORY_KEEP"},
      {{{"ITEST_REPEAT", "twice"}}, "ITEST_REPEAT"},
  };
  for (const auto& [env, named] : cases) {
    expect_one_error_line(run_program(kFixture, {}, env), named);
  }
  EXPECT_FALSE(std::filesystem::exists("x.db"));
}

TEST_F(HistoryTest, RepeatedRoundsNameTheTestThatFailedInSomeRounds) {
  const Env state = {{"HISTORY_STATE", folder().string()}, {"ITEST_REPEAT", "4"}};
  auto repeated = run(state);
  EXPECT_EQ(repeated.exit_code, 101u);
  // The JSON stream keeps standard output: the summary goes to standard error.
  EXPECT_NE(repeated.stderr_bytes.find("repeated: 4 rounds, 2 failed\n"), std::string::npos)
      << repeated.stderr_bytes;
  EXPECT_NE(repeated.stderr_bytes.find("flaky across rounds: flaky::alternating failed in 2 of 4 rounds\n"),
            std::string::npos);
  EXPECT_EQ(repeated.stderr_bytes.find("alpha"), std::string::npos);
  EXPECT_EQ(query("SELECT count(*) FROM runs"), 4);
  EXPECT_EQ(query("SELECT count(*) FROM attempts WHERE outcome = 'failed'"), 2);

  // The counter is at 4: the fifth run fails, so until-fail stops after one round.
  auto until_fail = run_program(kFixture, {"--test-threads", "1"},
                                {{"HISTORY_STATE", folder().string()}, {"ITEST_REPEAT", "until-fail"}});
  EXPECT_EQ(until_fail.exit_code, 101u);
  EXPECT_TRUE(until_fail.stdout_bytes.ends_with("\nrepeated: 1 round, 1 failed\n"))
      << until_fail.stdout_bytes;
  // Passing rounds go on until one fails: here the second.
  std::filesystem::remove(folder() / "alternating.count");
  std::ofstream(folder() / "alternating.count") << 1;
  auto second = run_program(kFixture, {"--test-threads", "1"},
                            {{"HISTORY_STATE", folder().string()}, {"ITEST_REPEAT", "until-fail"}});
  EXPECT_EQ(second.exit_code, 101u);
  EXPECT_TRUE(second.stdout_bytes.ends_with(
      "\nrepeated: 2 rounds, 1 failed\nflaky across rounds: flaky::alternating failed in 1 of 2 rounds\n"))
      << second.stdout_bytes;
}

#if !HISTORY_AVAILABLE
TEST(HistorySettings, HistoryIsRefusedInABuildWithoutIt) {
  expect_one_error_line(run_program(kFixture, {}, {{"ITEST_HISTORY", "x.db"}}),
                        "not available in this build");
  EXPECT_FALSE(std::filesystem::exists("x.db"));
}
#endif

}  // namespace
