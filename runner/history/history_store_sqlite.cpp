// The history in an SQLite database. Concurrent runs share the file through SQLite's own
// locking: write-ahead logging lets readers go on while one run writes, and a generous busy
// timeout makes a run wait for another's transaction instead of failing.
#include <sqlite3.h>

#include <charconv>
#include <set>
#include <unordered_map>

#include "runner/core/text.h"
#include "runner/history/history_store.h"

namespace runner::history {
namespace {

// Long enough for many shards that end at once to write one after another.
constexpr int kBusyTimeoutMs = 120'000;
// How far back a test's latest result is looked for: enough for the runs of many shards.
constexpr int kLookBackRuns = 50;

// The attempts are kept in the order of their run and their place in it, with no other index:
// recording a run appends to the end of the table and forgetting one deletes from its start,
// which keeps the cost of a run's record small; the latest results are read from the end.
constexpr const char* kCreateSchema = R"(
CREATE TABLE runs(
  id INTEGER PRIMARY KEY,
  started_at TEXT NOT NULL,
  duration_ns INTEGER NOT NULL,
  command_line TEXT NOT NULL,
  settings TEXT NOT NULL,
  label TEXT
);
CREATE TABLE attempts(
  run_id INTEGER NOT NULL REFERENCES runs(id),
  seq INTEGER NOT NULL,
  test TEXT NOT NULL,
  attempt INTEGER NOT NULL,
  outcome TEXT NOT NULL,
  duration_ns INTEGER,
  message TEXT NOT NULL,
  bench_median_ns REAL,
  bench_min_ns REAL,
  bench_max_ns REAL,
  bench_samples_ns TEXT,
  PRIMARY KEY(run_id, seq)
) WITHOUT ROWID;
PRAGMA user_version = 1;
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

// Samples as text, one shortest round-trip number each, separated by spaces: readable in sqlite3.
std::string samples_text(std::span<const double> samples) {
  std::string text;
  for (const double sample : samples) {
    if (!text.empty()) text += ' ';
    text += shortest_decimal(sample);
  }
  return text;
}

// What samples_text wrote; a part that is no number is left out.
std::vector<double> read_samples(std::string_view text) {
  std::vector<double> samples;
  while (!text.empty()) {
    const std::size_t space = text.find(' ');
    const std::string_view part = text.substr(0, space);
    double value = 0;
    if (std::from_chars(part.data(), part.data() + part.size(), value).ec == std::errc())
      samples.push_back(value);
    text.remove_prefix(space == std::string_view::npos ? text.size() : space + 1);
  }
  return samples;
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

  // Checks the schema and creates it in a file that has none. Returns the reason for refusing.
  std::string prepare() {
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    const auto version = user_version();
    if (!version) return last_error();
    if (*version != 0 && *version != kSchemaVersion) return other_version(*version);
    if (*version == 0) {
      if (std::string refusal = create_schema(); !refusal.empty()) return refusal;
    }
    // Written into the file once; a run that finds it set only reads it. Only a file known to be
    // a history is changed.
    if (exec("PRAGMA journal_mode=WAL") != SQLITE_OK || exec("PRAGMA synchronous=NORMAL") != SQLITE_OK) {
      return last_error();
    }
    return {};
  }
  std::map<std::string, LatestResult> latest_results(
      std::span<const std::string_view> wanted, std::string& error,
      std::optional<std::string_view> left_out_label) override {
    // Newest first, and within a run the final attempt of a test before its earlier ones.
    Statement query(db_, R"(
      SELECT test, outcome, duration_ns FROM attempts
      WHERE run_id >= coalesce((SELECT id FROM runs ORDER BY id DESC LIMIT 1 OFFSET ?1), 0)
        AND outcome <> 'ignored'
        AND (?2 IS NULL OR run_id NOT IN (SELECT id FROM runs WHERE label = ?2))
      ORDER BY run_id DESC, seq DESC)");
    std::map<std::string, LatestResult> latest;
    if (!query.ok()) {
      error = last_error();
      return latest;
    }
    sqlite3_bind_int(query.get(), 1, kLookBackRuns - 1);
    if (left_out_label) {
      sqlite3_bind_text(query.get(), 2, left_out_label->data(), static_cast<int>(left_out_label->size()),
                        SQLITE_TRANSIENT);
    }
    const std::set<std::string_view> looked_for(wanted.begin(), wanted.end());
    std::size_t found = 0;
    int rc = SQLITE_DONE;
    while (found < looked_for.size() && (rc = sqlite3_step(query.get())) == SQLITE_ROW) {
      const std::string_view name = column_text(query.get(), 0);
      if (!looked_for.contains(name)) continue;
      auto [entry, added] = latest.try_emplace(std::string(name));
      if (!added) continue;
      ++found;
      const std::string_view outcome = column_text(query.get(), 1);
      entry->second.failed = outcome == kFailed || outcome == kTimedOut || outcome == kOverTime;
      if (sqlite3_column_type(query.get(), 2) != SQLITE_NULL) {
        entry->second.duration = Duration(sqlite3_column_int64(query.get(), 2));
      }
    }
    if (found < looked_for.size() && rc != SQLITE_DONE) {
      error = last_error();
      latest.clear();
    }
    return latest;
  }

  std::map<std::string, std::vector<double>> benchmark_samples(std::span<const std::string_view> wanted,
                                                               const std::optional<std::string>& label,
                                                               std::string& error) override {
    Statement query(db_, R"(
      SELECT test, bench_samples_ns FROM attempts
      WHERE run_id >= coalesce((SELECT id FROM runs ORDER BY id DESC LIMIT 1 OFFSET ?1), 0)
        AND outcome = 'measured' AND bench_samples_ns IS NOT NULL
        AND run_id IN (SELECT id FROM runs WHERE label IS ?2)
      ORDER BY run_id DESC, seq DESC)");
    std::map<std::string, std::vector<double>> samples;
    if (!query.ok()) {
      error = last_error();
      return samples;
    }
    sqlite3_bind_int(query.get(), 1, kLookBackRuns - 1);
    if (label) bind_text(query.get(), 2, *label);
    const std::set<std::string_view> looked_for(wanted.begin(), wanted.end());
    int rc = SQLITE_DONE;
    while (samples.size() < looked_for.size() && (rc = sqlite3_step(query.get())) == SQLITE_ROW) {
      const std::string_view name = column_text(query.get(), 0);
      if (looked_for.contains(name))
        samples.try_emplace(std::string(name), read_samples(column_text(query.get(), 1)));
    }
    if (samples.size() < looked_for.size() && rc != SQLITE_DONE) {
      error = last_error();
      samples.clear();
    }
    return samples;
  }

  // Two reads: the runs' labels, then their attempts from the newest on, until every wanted test
  // has `per_test` results.
  RecentResults recent_results(std::span<const std::string_view> wanted, std::size_t per_test,
                               std::string& error) override {
    RecentResults recent;
    Statement runs(db_, "SELECT id, label FROM runs ORDER BY id DESC LIMIT ?1");
    Statement query(db_, R"(
      SELECT run_id, test, outcome, duration_ns FROM attempts WHERE run_id >= ?1
      ORDER BY run_id DESC, seq DESC)");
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
    // Looked up by the text SQLite holds, without a copy: the rows are many.
    std::unordered_map<std::string_view, std::vector<PastResult>*> by_name;
    by_name.reserve(wanted.size());
    recent.tests.reserve(wanted.size());
    for (const std::string_view name : wanted) {
      const auto [entry, added] = recent.tests.try_emplace(std::string(name));
      if (added) by_name.emplace(entry->first, &entry->second);
    }
    sqlite3_bind_int64(query.get(), 1, run_ids.back());
    std::size_t run = 0;  // run_ids[run] is the row's run: both go newest first
    std::size_t complete = 0;
    while (complete < recent.tests.size() && (rc = sqlite3_step(query.get())) == SQLITE_ROW) {
      const sqlite3_int64 run_id = sqlite3_column_int64(query.get(), 0);
      while (run < run_ids.size() && run_ids[run] > run_id) ++run;
      const auto found = by_name.find(column_text(query.get(), 1));
      if (found == by_name.end() || run == run_ids.size()) continue;
      std::vector<PastResult>& results = *found->second;
      // An earlier attempt of a test whose final attempt was read already.
      if (results.size() == per_test || (!results.empty() && results.back().run == run)) continue;
      PastResult& result = results.emplace_back();
      result.run = run;
      result.outcome = outcome_name(column_text(query.get(), 2));
      if (sqlite3_column_type(query.get(), 3) != SQLITE_NULL)
        result.duration = Duration(sqlite3_column_int64(query.get(), 3));
      if (results.size() == per_test) ++complete;
    }
    if (complete < recent.tests.size() && rc != SQLITE_DONE) {
      error = last_error();
      recent = {};
    }
    return recent;
  }

  std::string record(const RunRecord& run, std::uint64_t keep) override {
    if (exec("BEGIN IMMEDIATE") != SQLITE_OK) return last_error();
    std::string failure = write(run, keep);
    if (!failure.empty()) {
      exec("ROLLBACK");
      return failure;
    }
    return exec("COMMIT") == SQLITE_OK ? std::string() : last_error();
  }

 private:
  std::string write(const RunRecord& run, std::uint64_t keep) {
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
    const sqlite3_int64 run_id = sqlite3_last_insert_rowid(db_);
    Statement insert(db_,
                     "INSERT INTO attempts(run_id, seq, test, attempt, outcome, duration_ns, message, "
                     "bench_median_ns, bench_min_ns, bench_max_ns, bench_samples_ns) "
                     "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    if (!insert.ok()) return last_error();
    sqlite3_int64 seq = 0;
    for (const AttemptRecord& attempt : run.attempts) {
      sqlite3_stmt* s = insert.get();
      sqlite3_reset(s);
      sqlite3_bind_int64(s, 1, run_id);
      sqlite3_bind_int64(s, 2, ++seq);
      bind_text(s, 3, attempt.test);
      sqlite3_bind_int64(s, 4, attempt.attempt);
      bind_text(s, 5, attempt.outcome);
      if (attempt.duration) {
        sqlite3_bind_int64(s, 6, attempt.duration->count());
      } else {
        sqlite3_bind_null(s, 6);
      }
      bind_text(s, 7, attempt.message);
      std::string samples;
      if (attempt.bench) {
        sqlite3_bind_double(s, 8, attempt.bench->median);
        sqlite3_bind_double(s, 9, attempt.bench->min);
        sqlite3_bind_double(s, 10, attempt.bench->max);
        samples = samples_text(attempt.bench_samples);
        bind_text(s, 11, samples);
      } else {
        for (int column = 8; column <= 11; ++column) sqlite3_bind_null(s, column);
      }
      if (sqlite3_step(s) != SQLITE_DONE) return last_error();
    }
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
    for (const char* sql : {"DELETE FROM attempts WHERE run_id < ?", "DELETE FROM runs WHERE id < ?"}) {
      Statement remove(db_, sql);
      if (!remove.ok()) return last_error();
      sqlite3_bind_int64(remove.get(), 1, cutoff);
      if (sqlite3_step(remove.get()) != SQLITE_DONE) return last_error();
    }
    return {};
  }

  // Creates the tables in a file without a schema version, unless it holds anything already.
  // Another run may be creating them at the same moment: the look and the creation are one
  // write transaction.
  std::string create_schema() {
    if (exec("BEGIN IMMEDIATE") != SQLITE_OK) return last_error();
    const auto version = user_version();
    std::string refusal;
    if (!version) {
      refusal = last_error();
    } else if (*version == 0 && !is_empty()) {
      refusal = "it is an SQLite database of another program (no schema version)";
    } else if (*version == 0 && exec(kCreateSchema) != SQLITE_OK) {
      refusal = last_error();
    } else if (*version != 0 && *version != kSchemaVersion) {
      refusal = other_version(*version);
    }
    if (!refusal.empty()) {
      exec("ROLLBACK");
      return refusal;
    }
    return exec("COMMIT") == SQLITE_OK ? std::string() : last_error();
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
