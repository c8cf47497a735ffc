// The history in an SQLite database. Concurrent runs share the file through SQLite's own
// locking: write-ahead logging lets readers go on while one run writes, and a generous busy
// timeout makes a run wait for another's transaction instead of failing.
#include <sqlite3.h>

#include <chrono>
#include <set>
#include <unordered_map>

#include "runner/history/attempt_list.h"
#include "runner/history/history_store.h"

namespace runner::history {
namespace {

// Long enough for many shards that end at once to write one after another.
constexpr int kBusyTimeoutMs = 120'000;
// How far back a test's latest result is looked for: enough for the runs of many shards.
constexpr int kLookBackRuns = 50;

constexpr const char* kCreateRuns = R"(
CREATE TABLE runs(
  id INTEGER PRIMARY KEY,
  started_at TEXT NOT NULL,
  duration_ns INTEGER NOT NULL,
  command_line TEXT NOT NULL,
  settings TEXT NOT NULL,
  label TEXT
);
)";

// A run's attempts are one row (its attempt list, see attempt_list.h), so that recording a run
// of thousands of tests writes a few pages and forgetting one frees them.
constexpr const char* kCreateRunAttempts = R"(
CREATE TABLE run_attempts(
  run_id INTEGER PRIMARY KEY REFERENCES runs(id),
  list TEXT NOT NULL
);
)";

// The attempts as a table, one row per attempt, for queries with sqlite3.
constexpr const char* kCreateAttemptsView = R"(
CREATE VIEW attempts AS
SELECT run_id, item.key + 1 AS seq, item.value ->> 0 AS test, item.value ->> 1 AS attempt,
  item.value ->> 2 AS outcome, item.value ->> 3 AS duration_ns, item.value ->> 4 AS message,
  CAST(item.value ->> 5 AS REAL) AS bench_median_ns, CAST(item.value ->> 6 AS REAL) AS bench_min_ns,
  CAST(item.value ->> 7 AS REAL) AS bench_max_ns, item.value ->> 8 AS bench_samples_ns
FROM run_attempts, json_each(run_attempts.list) AS item;
PRAGMA user_version = 2;
)";

// Version 1 kept a table row per attempt: its rows become the runs' attempt lists, in their
// order, and the view takes the table's place.
constexpr const char* kMoveVersion1Attempts = R"(
INSERT INTO run_attempts(run_id, list)
SELECT run_id, json_group_array(json(item)) FROM (
  SELECT run_id, json_array(test, attempt, outcome, duration_ns, message, bench_median_ns, bench_min_ns,
    bench_max_ns, bench_samples_ns) AS item
  FROM attempts ORDER BY run_id, seq)
GROUP BY run_id;
DROP TABLE attempts;
)";

// A prepared statement, finalised when it goes.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) { rc_ = sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr); }
  ~Statement() { sqlite3_finalize(statement_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  bool ok() const { return rc_ == SQLITE_OK; }
  sqlite3_stmt* get() const { return statement_; }

 private:
  sqlite3_stmt* statement_ = nullptr;
  int rc_ = SQLITE_OK;
};

std::string_view column_text(sqlite3_stmt* statement, int column) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
  return text ? std::string_view(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, column)))
              : std::string_view();
}

// The text is not copied: it outlives the statement's next step.
void bind_text(sqlite3_stmt* statement, int index, std::string_view text) {
  sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
}

// Steps `query`, whose rows are (run id, attempt list) newest run first, and hands each attempt
// to `take` newest first: a run's last attempt before its earlier ones. After each run,
// `wants_more()` says whether to read the next. Returns the reason when SQLite failed or a list
// is damaged.
template <typename Take, typename WantsMore>
std::string newest_first(sqlite3* db, sqlite3_stmt* query, Take take, WantsMore wants_more) {
  int rc = SQLITE_ROW;
  while (wants_more() && (rc = sqlite3_step(query)) == SQLITE_ROW) {
    const auto attempts = read_attempt_list(column_text(query, 1));
    if (!attempts) {
      return "the attempts of run " + std::to_string(sqlite3_column_int64(query, 0)) + " are damaged";
    }
    for (auto attempt = attempts->rbegin(); attempt != attempts->rend(); ++attempt) take(*attempt);
  }
  return rc == SQLITE_ROW || rc == SQLITE_DONE ? std::string() : std::string(sqlite3_errmsg(db));
}

// The program's own name for an outcome read from the file; one it does not know reads as a failure.
std::string_view outcome_name(std::string_view text) {
  for (const std::string_view name : {kPassed, kFailed, kTimedOut, kOverTime, kIgnored, kMeasured}) {
    if (text == name) return name;
  }
  return kFailed;
}

class SqliteHistory final : public HistoryStore {
 public:
  explicit SqliteHistory(sqlite3* db) : db_(db) {}
  ~SqliteHistory() override { sqlite3_close(db_); }
  SqliteHistory(const SqliteHistory&) = delete;
  SqliteHistory& operator=(const SqliteHistory&) = delete;

  // Checks the schema, creates it in a file that has none and brings an earlier version's up to
  // date. Returns the reason for refusing.
  std::string prepare() {
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    const auto version = user_version();
    if (!version) return last_error();
    if (*version > 1 && *version != kSchemaVersion) return other_version(*version);
    if (*version != kSchemaVersion) {
      if (std::string refusal = update_schema(); !refusal.empty()) return refusal;
    }
    // Written into the file once; a run that finds it set only reads it. Only a file known to be
    // a history is changed.
    if (switch_to_wal() != SQLITE_OK || exec("PRAGMA synchronous=NORMAL") != SQLITE_OK) {
      return last_error();
    }
    return {};
  }

  std::map<std::string, LatestResult> latest_results(
      std::span<const std::string_view> wanted, std::string& error,
      std::optional<std::string_view> left_out_label) override {
    Statement query(db_, R"(
      SELECT runs.id, run_attempts.list FROM runs JOIN run_attempts ON run_attempts.run_id = runs.id
      WHERE runs.id >= coalesce((SELECT id FROM runs ORDER BY id DESC LIMIT 1 OFFSET ?1), 0)
        AND (?2 IS NULL OR runs.label IS NOT ?2)
      ORDER BY runs.id DESC)");
    std::map<std::string, LatestResult> latest;
    if (!query.ok()) {
      error = last_error();
      return latest;
    }
    sqlite3_bind_int(query.get(), 1, kLookBackRuns - 1);
    if (left_out_label) bind_text(query.get(), 2, *left_out_label);
    const std::set<std::string_view> looked_for(wanted.begin(), wanted.end());
    const auto take = [&](const ListedAttempt& attempt) {
      if (attempt.outcome == kIgnored || !looked_for.contains(attempt.test)) return;
      auto [entry, added] = latest.try_emplace(attempt.test);
      if (!added) return;
      entry->second.failed =
          attempt.outcome == kFailed || attempt.outcome == kTimedOut || attempt.outcome == kOverTime;
      if (attempt.duration_ns) entry->second.duration = Duration(*attempt.duration_ns);
    };
    error = newest_first(db_, query.get(), take, [&] { return latest.size() < looked_for.size(); });
    if (!error.empty()) latest.clear();
    return latest;
  }

  std::map<std::string, std::vector<double>> benchmark_samples(std::span<const std::string_view> wanted,
                                                               const std::optional<std::string>& label,
                                                               std::string& error) override {
    Statement query(db_, R"(
      SELECT runs.id, run_attempts.list FROM runs JOIN run_attempts ON run_attempts.run_id = runs.id
      WHERE runs.id >= coalesce((SELECT id FROM runs ORDER BY id DESC LIMIT 1 OFFSET ?1), 0)
        AND runs.label IS ?2
      ORDER BY runs.id DESC)");
    std::map<std::string, std::vector<double>> samples;
    if (!query.ok()) {
      error = last_error();
      return samples;
    }
    sqlite3_bind_int(query.get(), 1, kLookBackRuns - 1);
    if (label) bind_text(query.get(), 2, *label);
    const std::set<std::string_view> looked_for(wanted.begin(), wanted.end());
    const auto take = [&](const ListedAttempt& attempt) {
      if (attempt.outcome == kMeasured && attempt.bench_samples && looked_for.contains(attempt.test))
        samples.try_emplace(attempt.test, *attempt.bench_samples);
    };
    error = newest_first(db_, query.get(), take, [&] { return samples.size() < looked_for.size(); });
    if (!error.empty()) samples.clear();
    return samples;
  }

  // Two reads: the runs' labels, then their attempts from the newest on, until every wanted test
  // has `per_test` results.
  RecentResults recent_results(std::span<const std::string_view> wanted, std::size_t per_test,
                               std::string& error) override {
    RecentResults recent;
    Statement runs(db_, "SELECT id, label FROM runs ORDER BY id DESC LIMIT ?1");
    Statement query(db_, "SELECT run_id, list FROM run_attempts WHERE run_id >= ?1 ORDER BY run_id DESC");
    if (!runs.ok() || !query.ok()) {
      error = last_error();
      return recent;
    }
    sqlite3_bind_int(runs.get(), 1, kLookBackRuns);
    std::vector<sqlite3_int64> run_ids;
    int rc = SQLITE_DONE;
    while ((rc = sqlite3_step(runs.get())) == SQLITE_ROW) {
      run_ids.push_back(sqlite3_column_int64(runs.get(), 0));
      recent.run_labels.push_back(sqlite3_column_type(runs.get(), 1) == SQLITE_NULL
                                      ? std::nullopt
                                      : std::optional<std::string>(column_text(runs.get(), 1)));
    }
    if (rc != SQLITE_DONE) {
      error = last_error();
      recent.run_labels.clear();
      return recent;
    }
    if (run_ids.empty() || per_test == 0) return recent;
    std::unordered_map<std::string_view, std::vector<PastResult>*> by_name;
    by_name.reserve(wanted.size());
    recent.tests.reserve(wanted.size());
    for (const std::string_view name : wanted) {
      const auto [entry, added] = recent.tests.try_emplace(std::string(name));
      if (added) by_name.emplace(entry->first, &entry->second);
    }
    sqlite3_bind_int64(query.get(), 1, run_ids.back());
    std::size_t run = 0;  // run_ids[run] is the list's run: both go newest first
    std::size_t complete = 0;
    const auto take = [&](const ListedAttempt& attempt) {
      const sqlite3_int64 run_id = sqlite3_column_int64(query.get(), 0);
      while (run < run_ids.size() && run_ids[run] > run_id) ++run;
      const auto found = by_name.find(attempt.test);
      if (found == by_name.end() || run == run_ids.size()) return;
      std::vector<PastResult>& results = *found->second;
      // An earlier attempt of a test whose final attempt was read already.
      if (results.size() == per_test || (!results.empty() && results.back().run == run)) return;
      PastResult& result = results.emplace_back();
      result.run = run;
      result.outcome = outcome_name(attempt.outcome);
      if (attempt.duration_ns) result.duration = Duration(*attempt.duration_ns);
      if (results.size() == per_test) ++complete;
    };
    error = newest_first(db_, query.get(), take, [&] { return complete < recent.tests.size(); });
    if (!error.empty()) recent = {};
    return recent;
  }

  std::string record(const RunRecord& run, std::uint64_t keep) override {
    // Made before the write lock is taken: other runs wait only for the database's own work.
    const std::string attempts = attempt_list_json(run.attempts);
    if (exec("BEGIN IMMEDIATE") != SQLITE_OK) return last_error();
    std::string failure = write(run, attempts, keep);
    if (!failure.empty()) {
      exec("ROLLBACK");
      return failure;
    }
    return exec("COMMIT") == SQLITE_OK ? std::string() : last_error();
  }

 private:
  std::string write(const RunRecord& run, std::string_view attempts, std::uint64_t keep) {
    {
      Statement insert(db_,
                       "INSERT INTO runs(started_at, duration_ns, command_line, settings, label) "
                       "VALUES(?, ?, ?, ?, ?)");
      if (!insert.ok()) return last_error();
      bind_text(insert.get(), 1, run.started_utc);
      sqlite3_bind_int64(insert.get(), 2, run.duration.count());
      bind_text(insert.get(), 3, run.command_line);
      bind_text(insert.get(), 4, run.settings);
      if (run.label) bind_text(insert.get(), 5, *run.label);
      if (sqlite3_step(insert.get()) != SQLITE_DONE) return last_error();
    }
    Statement insert(db_, "INSERT INTO run_attempts(run_id, list) VALUES(?, ?)");
    if (!insert.ok()) return last_error();
    sqlite3_bind_int64(insert.get(), 1, sqlite3_last_insert_rowid(db_));
    bind_text(insert.get(), 2, attempts);
    if (sqlite3_step(insert.get()) != SQLITE_DONE) return last_error();
    return forget_all_but(keep);
  }

  // Deletes the runs older than the newest `keep` and their attempts.
  std::string forget_all_but(std::uint64_t keep) {
    Statement oldest_kept(db_, "SELECT id FROM runs ORDER BY id DESC LIMIT 1 OFFSET ?");
    if (!oldest_kept.ok()) return last_error();
    sqlite3_bind_int64(oldest_kept.get(), 1, static_cast<sqlite3_int64>(keep - 1));
    const int rc = sqlite3_step(oldest_kept.get());
    if (rc == SQLITE_DONE) return {};
    if (rc != SQLITE_ROW) return last_error();
    const sqlite3_int64 cutoff = sqlite3_column_int64(oldest_kept.get(), 0);
    for (const char* sql : {"DELETE FROM run_attempts WHERE run_id < ?", "DELETE FROM runs WHERE id < ?"}) {
      Statement remove(db_, sql);
      if (!remove.ok()) return last_error();
      sqlite3_bind_int64(remove.get(), 1, cutoff);
      if (sqlite3_step(remove.get()) != SQLITE_DONE) return last_error();
    }
    return {};
  }

  // Creates the tables in a file without a schema version, unless it holds anything already,
  // and moves a version 1 history's attempts into this version's tables. Another run may be
  // doing the same at the same moment: the look and the change are one write transaction, so a
  // failure leaves the file as it was.
  std::string update_schema() {
    if (exec("BEGIN IMMEDIATE") != SQLITE_OK) return last_error();
    const auto version = user_version();
    std::string refusal;
    if (!version) {
      refusal = last_error();
    } else if (*version == 0 && !is_empty()) {
      refusal = "it is an SQLite database of another program (no schema version)";
    } else if (*version == 0) {
      if (exec(kCreateRuns) != SQLITE_OK || exec(kCreateRunAttempts) != SQLITE_OK ||
          exec(kCreateAttemptsView) != SQLITE_OK)
        refusal = last_error();
    } else if (*version == 1) {
      if (exec(kCreateRunAttempts) != SQLITE_OK || exec(kMoveVersion1Attempts) != SQLITE_OK ||
          exec(kCreateAttemptsView) != SQLITE_OK)
        refusal = "its schema version 1 could not be updated: " + last_error();
    } else if (*version != kSchemaVersion) {
      refusal = other_version(*version);
    }
    if (!refusal.empty()) {
      exec("ROLLBACK");
      return refusal;
    }
    return exec("COMMIT") == SQLITE_OK ? std::string() : last_error();
  }

  // The switch takes the file's exclusive lock without waiting for it (SQLite calls no busy
  // handler there): a run that opens a new history beside others tries again, for as long as
  // it would wait for any other lock.
  int switch_to_wal() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
    int rc = exec("PRAGMA journal_mode=WAL");
    for (; rc == SQLITE_BUSY && std::chrono::steady_clock::now() < deadline;
         rc = exec("PRAGMA journal_mode=WAL"))
      sqlite3_sleep(10);
    return rc;
  }

  static std::string other_version(int version) {
    return "it has schema version " + std::to_string(version) + "; this program reads version " +
           std::to_string(kSchemaVersion);
  }

  std::optional<int> user_version() {
    Statement query(db_, "PRAGMA user_version");
    if (!query.ok() || sqlite3_step(query.get()) != SQLITE_ROW) return std::nullopt;
    return sqlite3_column_int(query.get(), 0);
  }

  // No table, index or view yet: a new file that SQLite made, or an empty one.
  bool is_empty() {
    Statement query(db_, "SELECT count(*) FROM sqlite_master");
    return query.ok() && sqlite3_step(query.get()) == SQLITE_ROW && sqlite3_column_int(query.get(), 0) == 0;
  }

  int exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); }

  std::string last_error() const { return sqlite3_errmsg(db_); }

  sqlite3* db_;
};

}  // namespace

std::variant<std::unique_ptr<HistoryStore>, std::string> HistoryStore::open(const std::string& path) {
  // The history's one connection stays on the thread that opened it: no mutexes, and no memory
  // statistics, which take a global mutex on every allocation. The statistics can be switched
  // off only before SQLite starts; later calls change nothing.
  (void)sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
  sqlite3* db = nullptr;
  const int rc = sqlite3_open_v2(path.c_str(), &db,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    std::string reason = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    sqlite3_close(db);
    return reason;
  }
  auto store = std::make_unique<SqliteHistory>(db);
  if (std::string refusal = store->prepare(); !refusal.empty()) return refusal;
  return std::unique_ptr<HistoryStore>(std::move(store));
}

}  // namespace runner::history
