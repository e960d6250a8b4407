// sqlite_baseline.cpp: bare SQLite puts and gets for the benchmark's
// baselines.
#include "sqlite_baseline.h"

#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <ctime>
#include <thread>
#include <vector>

#include "kxic.h"

namespace kxqm::bench {

namespace {

// The statements of the store's own layout.  They change with it.
constexpr const char* kInsert =
    "INSERT INTO messages(queue_id, state, owner, rank, priority, persistent, msg_id,"
    " correl_id, expires_at, descriptor, data)"
    " VALUES(?1, 0, NULL, 0, 0, ?2, ?3, NULL, NULL, ?4, ?5)";
// Rank comes first and seq breaks ties. kInsert writes rank 0 in each row, so among the rows put
// here the lowest seq is taken first.
constexpr const char* kSelect =
    "SELECT seq, descriptor, data FROM messages WHERE queue_id = ?1 AND state = 0"
    " ORDER BY rank, seq LIMIT 1";
constexpr const char* kDelete = "DELETE FROM messages WHERE seq = ?1";

// Waits for another writer in short naps, as a program with competing
// writers would (SQLite's own handler sleeps up to 100 ms at a time).
int nap(void*, int attempt) {
  // Returning 0 ends the wait, and the blocked statement then fails with SQLITE_BUSY. Naps of 2 ms
  // up to attempt 20000 add up to about 40 seconds.
  if (attempt > 20000) return 0;
  // Attempts 0 to 5 nap 50, 100, 200, 400, 800 and 1600 microseconds, later ones 2000. The factor
  // 1000 turns that into nanoseconds, at most 2,000,000, well inside the range of tv_nsec.
  timespec ts{0, (attempt < 6 ? 50L << attempt : 2000L) * 1000};
  nanosleep(&ts, nullptr);
  return 1;
}

// One connection with the three statements of a put and a get.
class Bare {
 public:
  // Opens the connection but only keeps the statement texts, because sqlite_minimal_rate has yet
  // to create its table at this point. The pointers are not copied, so the texts must outlive the
  // object.
  Bare(const std::string& path, bool durable, const char* insert = kInsert,
       const char* select = kSelect, const char* remove = kDelete) {
    check(sqlite3_open_v2(path.c_str(), &db_,
                          SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                          nullptr) == SQLITE_OK,
          "baseline open");
    sqlite3_busy_handler(db_, nap, nullptr);
    exec("PRAGMA journal_mode=WAL");
    // In WAL mode FULL syncs the log at each commit, while NORMAL leaves syncing to checkpoints,
    // so a commit does not wait for the disk.
    exec(durable ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL");
    insert_ = insert;
    select_ = select;
    remove_ = remove;
  }
  ~Bare() {
    // Statements go before the connection, as sqlite3_close refuses to close while one is left.
    // Finalizing null does nothing, so this also works when prepare() never ran.
    for (sqlite3_stmt* s : {insert_s_, select_s_, remove_s_}) sqlite3_finalize(s);
    sqlite3_close(db_);
  }

  void exec(const char* sql) {
    check(sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK, sql);
  }

  // The id of the bench queue in a queue manager's store.
  sqlite3_int64 bench_queue() {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db_, "SELECT id FROM queues WHERE name = 'BENCH.Q'", -1, &s, nullptr);
    check(sqlite3_step(s) == SQLITE_ROW, "baseline queue");
    sqlite3_int64 queue = sqlite3_column_int64(s, 0);
    sqlite3_finalize(s);
    return queue;
  }

  // Call this once, after the tables exist and before insert() or take(), since SQLite compiles a
  // statement against the current schema.
  void prepare() {
    check(sqlite3_prepare_v2(db_, insert_, -1, &insert_s_, nullptr) == SQLITE_OK, insert_);
    check(sqlite3_prepare_v2(db_, select_, -1, &select_s_, nullptr) == SQLITE_OK, select_);
    check(sqlite3_prepare_v2(db_, remove_, -1, &remove_s_, nullptr) == SQLITE_OK, remove_);
  }

  // Binds the parameters of kInsert (or of an insert with ?1 queue, ?4
  // descriptor, ?5 data) and runs it.
  void insert(sqlite3_int64 queue, const std::string& payload, bool persistent, int i) {
    // The number i fills the first bytes and the rest stay zero, so the ids within one run differ.
    unsigned char id[24] = {};
    std::memcpy(id, &i, sizeof i);
    KXMD md;
    kx_init_md(&md);
    sqlite3_bind_int64(insert_s_, 1, queue);
    // The minimal insert uses only ?1, ?4 and ?5. SQLite counts parameters up to the highest
    // number, so binding 2 and 3 is still valid there and has no effect.
    sqlite3_bind_int(insert_s_, 2, persistent);
    sqlite3_bind_blob(insert_s_, 3, id, 24, SQLITE_TRANSIENT);
    sqlite3_bind_blob(insert_s_, 4, &md, sizeof md, SQLITE_TRANSIENT);
    // SQLITE_STATIC spares a copy of the payload, which must stay unchanged until the step below
    // is done. The id and descriptor above are locals and are copied.
    sqlite3_bind_blob(insert_s_, 5, payload.data(), static_cast<int>(payload.size()),
                      SQLITE_STATIC);
    check(sqlite3_step(insert_s_) == SQLITE_DONE, "baseline insert");
    // Without the reset, the binds of the next call would be refused.
    sqlite3_reset(insert_s_);
  }

  // Selects the first message and deletes it; false when there is none.
  bool take(sqlite3_int64 queue, std::vector<char>* buffer) {
    // This opens no transaction itself. Callers hold BEGIN IMMEDIATE around it, so no other
    // connection can take the same row between the select and the delete.
    sqlite3_bind_int64(select_s_, 1, queue);
    int rc = sqlite3_step(select_s_);
    check(rc == SQLITE_ROW || rc == SQLITE_DONE, "baseline select");
    if (rc == SQLITE_DONE) {
      sqlite3_reset(select_s_);
      return false;
    }
    sqlite3_int64 seq = sqlite3_column_int64(select_s_, 0);
    KXMD md;
    // The copy below reads exactly sizeof md bytes, so a stored descriptor of another length must
    // stop here.
    check(sqlite3_column_bytes(select_s_, 1) == static_cast<int>(sizeof md), "descriptor");
    std::memcpy(&md, sqlite3_column_blob(select_s_, 1), sizeof md);
    // A message longer than the buffer is cut: of 150 bytes, a buffer of 100 receives the first
    // 100. The row is deleted all the same.
    std::size_t n =
        std::min(buffer->size(), static_cast<std::size_t>(sqlite3_column_bytes(select_s_, 2)));
    std::memcpy(buffer->data(), sqlite3_column_blob(select_s_, 2), n);
    // The reset invalidates the column pointers, so seq, descriptor and data are copied out before
    // it.
    sqlite3_reset(select_s_);
    sqlite3_bind_int64(remove_s_, 1, seq);
    check(sqlite3_step(remove_s_) == SQLITE_DONE, "baseline delete");
    sqlite3_reset(remove_s_);
    return true;
  }

 private:
  sqlite3* db_ = nullptr;
  const char* insert_;
  const char* select_;
  const char* remove_;
  // Null until prepare() runs, which the destructor relies on.
  sqlite3_stmt* insert_s_ = nullptr;
  sqlite3_stmt* select_s_ = nullptr;
  sqlite3_stmt* remove_s_ = nullptr;
};

}  // namespace

double sqlite_baseline_rate(const std::string& path, const Case& c, int n) {
  Bare db(path, c.persistent);
  const sqlite3_int64 queue = db.bench_queue();
  db.prepare();
  std::string payload(static_cast<std::size_t>(c.size), 'p');
  std::vector<char> buffer(static_cast<std::size_t>(c.size));
  auto start = Clock::now();
  for (int i = 0; i < n; ++i) {
    // Were kUnit 4, units would begin at i = 0 and 4 and commit at i = 3 and 7. With units of work
    // n must be a multiple of kUnit, or the BEGIN of the next loop would meet a transaction still
    // open.
    if (!c.unit_of_work || i % kUnit == 0) db.exec("BEGIN IMMEDIATE");
    db.insert(queue, payload, c.persistent, i);
    if (!c.unit_of_work || (i + 1) % kUnit == 0) db.exec("COMMIT");
  }
  for (int i = 0; i < n; ++i) {
    if (!c.unit_of_work || i % kUnit == 0) db.exec("BEGIN IMMEDIATE");
    check(db.take(queue, &buffer), "baseline take (queue empty)");
    if (!c.unit_of_work || (i + 1) % kUnit == 0) db.exec("COMMIT");
  }
  return n / seconds_since(start);
}

double sqlite_round_trip_rate(const std::string& path, int n) {
  Bare db(path, false);
  const sqlite3_int64 queue = db.bench_queue();
  db.prepare();
  std::string payload(100, 'p');
  std::vector<char> buffer(100);
  auto start = Clock::now();
  for (int i = 0; i < n; ++i) {
    db.exec("BEGIN IMMEDIATE");
    db.insert(queue, payload, false, i);
    db.exec("COMMIT");
    db.exec("BEGIN IMMEDIATE");
    check(db.take(queue, &buffer), "baseline take (queue empty)");
    db.exec("COMMIT");
  }
  return n / seconds_since(start);
}

double sqlite_minimal_rate(const std::string& path, int n) {
  unlink(path.c_str());
  // A log left from an earlier run must not be paired with the new database file.
  for (const char* suffix : {"-wal", "-shm"}) unlink((path + suffix).c_str());
  double rate = 0;
  {
    // The shorter insert keeps the numbers ?1, ?4 and ?5, because Bare::insert binds by number.
    Bare db(path, false,
            "INSERT INTO messages(queue_id, priority, descriptor, data)"
            " VALUES(?1, 0, ?4, ?5)",
            "SELECT seq, descriptor, data FROM messages WHERE queue_id = ?1"
            " ORDER BY priority DESC, seq LIMIT 1",
            kDelete);
    db.exec(
        "CREATE TABLE messages(seq INTEGER PRIMARY KEY, queue_id INTEGER NOT NULL,"
        " priority INTEGER NOT NULL, descriptor BLOB NOT NULL, data BLOB NOT NULL);"
        "CREATE INDEX messages_in_order ON messages(queue_id, priority DESC, seq)");
    db.prepare();
    std::string payload(100, 'p');
    std::vector<char> buffer(100);
    auto start = Clock::now();
    for (int i = 0; i < n; ++i) {
      // With no BEGIN before it, the insert commits by itself. Queue id 1 is arbitrary, as this
      // file has no queues table.
      db.insert(1, payload, false, i);
      db.exec("BEGIN IMMEDIATE");
      check(db.take(1, &buffer), "minimal take (queue empty)");
      db.exec("COMMIT");
    }
    // Taken inside the block, so that closing the connection is not timed; the files are unlinked
    // only after that close.
    rate = n / seconds_since(start);
  }
  unlink(path.c_str());
  for (const char* suffix : {"-wal", "-shm"}) unlink((path + suffix).c_str());
  return rate;
}

double sqlite_baseline_consumers_rate(const std::string& path, int consumers, int n, int size) {
  sqlite3_int64 queue = 0;
  {
    Bare db(path, true);
    queue = db.bench_queue();
    db.prepare();
    std::string payload(static_cast<std::size_t>(size), 'p');
    // One transaction for the whole fill, so it costs one commit rather than n. It is not part of
    // the measured time.
    db.exec("BEGIN IMMEDIATE");
    for (int i = 0; i < n; ++i) db.insert(queue, payload, true, i);
    db.exec("COMMIT");
  }
  std::atomic<int> ready{0};
  std::atomic<bool> go{false};
  std::atomic<int> got{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < consumers; ++t) {
    threads.emplace_back([&] {
      Bare db(path, true);
      db.prepare();
      std::vector<char> buffer(static_cast<std::size_t>(size));
      // Counted only once the connection and statements are ready, which keeps the setup of the
      // threads out of the measurement.
      ++ready;
      while (!go) std::this_thread::yield();
      for (;;) {
        db.exec("BEGIN IMMEDIATE");
        bool took = db.take(queue, &buffer);
        // Commits even when nothing was taken, to release the write lock for the others. With 2
        // consumers and 1000 messages, 1002 transactions run.
        db.exec("COMMIT");
        if (!took) break;
        ++got;
      }
    });
  }
  while (ready < consumers) std::this_thread::yield();
  // The clock starts before go is set, so no get can precede it.
  auto start = Clock::now();
  go = true;
  for (auto& t : threads) t.join();
  double rate = got / seconds_since(start);
  // Messages already waiting in the queue would be counted too, so it must be empty before the
  // fill.
  check(got == n, "baseline: every message got once");
  return rate;
}

}  // namespace kxqm::bench
