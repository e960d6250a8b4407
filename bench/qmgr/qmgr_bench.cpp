// qmgr_bench.cpp: put-then-get throughput of the queue manager, as a ratio
// to bare SQL statements doing the same inserts and deletes with the same
// durability settings, measured in the same run.
//
// For every case (message size, persistence, inside or outside units of
// work) the engine puts N messages through KXPUT and gets them back through
// KXGET; the baseline inserts the same rows into a store of the same layout
// and selects and deletes them again, one transaction per operation outside
// units of work and one per unit of UNIT messages inside them.  The rows
// are measured for the embedded SQLite store and, when ZOLKA_TEST_PG_URL
// names a PostgreSQL database (scripts/pg_test_server.sh; start it with
// PG_TEST_FSYNC=on for figures that mean something), for the PostgreSQL
// store against bare libpq statements.  Then 1, 2 and 4 competing
// consumers empty a queue of persistent messages on PostgreSQL (under
// units of work, one commit per message, and outside them), against the
// same number of bare SKIP LOCKED consumers, one transaction per message.
//
// Usage: qmgr_bench [N]   (N messages per case, default 2000; persistent
// cases use N/4 since every commit waits for the disk)
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "admin/admin.h"
#include "bench_engine.h"
#include "engine/defaults.h"
#include "engine/names.h"
#include "kxic.h"
#include "pg_baseline.h"
#include "store/pg_store.h"

namespace {

using kxqm::bench::Case;
using kxqm::bench::check;
using kxqm::bench::Clock;
using kxqm::bench::kUnit;
using kxqm::bench::seconds_since;

void exec(sqlite3* db, const char* sql) {
  check(sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK, sql);
}

// Messages per second through bare statements on a store of the same layout.
double baseline_rate(const std::string& path, const Case& c, int n) {
  sqlite3* db = nullptr;
  check(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) ==
            SQLITE_OK,
        "baseline open");
  exec(db, "PRAGMA journal_mode=WAL");
  exec(db, c.persistent ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL");
  sqlite3_int64 queue = 0;
  {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "SELECT id FROM queues WHERE name = 'BENCH.Q'", -1, &s, nullptr);
    check(sqlite3_step(s) == SQLITE_ROW, "baseline queue");
    queue = sqlite3_column_int64(s, 0);
    sqlite3_finalize(s);
  }
  sqlite3_stmt* insert = nullptr;
  sqlite3_stmt* select = nullptr;
  sqlite3_stmt* remove = nullptr;
  sqlite3_prepare_v2(db,
                     "INSERT INTO messages(queue_id, state, owner, priority, persistent, msg_id,"
                     " correl_id, expires_at, descriptor, data)"
                     " VALUES(?1, 0, NULL, 0, ?2, ?3, NULL, NULL, ?4, ?5)",
                     -1, &insert, nullptr);
  sqlite3_prepare_v2(db,
                     "SELECT seq, descriptor, data FROM messages WHERE queue_id = ?1 AND state = 0"
                     " ORDER BY priority DESC, seq LIMIT 1",
                     -1, &select, nullptr);
  sqlite3_prepare_v2(db, "DELETE FROM messages WHERE seq = ?1", -1, &remove, nullptr);
  std::string payload(static_cast<std::size_t>(c.size), 'p');
  std::vector<char> buffer(static_cast<std::size_t>(c.size));
  KXMD md;
  kx_init_md(&md);
  auto start = Clock::now();
  for (int i = 0; i < n; ++i) {
    if (!c.unit_of_work || i % kUnit == 0) exec(db, "BEGIN IMMEDIATE");
    unsigned char id[24] = {};
    std::memcpy(id, &i, sizeof i);
    sqlite3_bind_int64(insert, 1, queue);
    sqlite3_bind_int(insert, 2, c.persistent);
    sqlite3_bind_blob(insert, 3, id, 24, SQLITE_STATIC);
    sqlite3_bind_blob(insert, 4, &md, sizeof md, SQLITE_STATIC);
    sqlite3_bind_blob(insert, 5, payload.data(), c.size, SQLITE_STATIC);
    check(sqlite3_step(insert) == SQLITE_DONE, "insert");
    sqlite3_reset(insert);
    if (!c.unit_of_work || (i + 1) % kUnit == 0) exec(db, "COMMIT");
  }
  for (int i = 0; i < n; ++i) {
    if (!c.unit_of_work || i % kUnit == 0) exec(db, "BEGIN IMMEDIATE");
    sqlite3_bind_int64(select, 1, queue);
    check(sqlite3_step(select) == SQLITE_ROW, "select");
    sqlite3_int64 seq = sqlite3_column_int64(select, 0);
    std::memcpy(&md, sqlite3_column_blob(select, 1), sizeof md);
    std::memcpy(buffer.data(), sqlite3_column_blob(select, 2), buffer.size());
    sqlite3_reset(select);
    sqlite3_bind_int64(remove, 1, seq);
    check(sqlite3_step(remove) == SQLITE_DONE, "delete");
    sqlite3_reset(remove);
    if (!c.unit_of_work || (i + 1) % kUnit == 0) exec(db, "COMMIT");
  }
  double rate = n / seconds_since(start);
  sqlite3_finalize(insert);
  sqlite3_finalize(select);
  sqlite3_finalize(remove);
  sqlite3_close(db);
  return rate;
}

// Defines the queue BENCH.Q, as deep as a queue may be, on qmgr.
void define_bench_queue(const char* qmgr) {
  std::unique_ptr<kxqm::admin::QmgrAdmin> admin;
  check(kxqm::admin::QmgrAdmin::open(qmgr, &admin).ok, "open queue manager");
  kxqm::QueueDefinition q = kxqm::default_local_queue("BENCH.Q");
  q.set(kxqm::QueueInt::kMaxDepth, kxqm::kMaxDepthLimit);
  check(admin->define_queue(q).ok, "define queue");
}

}  // namespace

int main(int argc, char** argv) {
  int n = argc > 1 ? std::atoi(argv[1]) : 2000;
  if (n < kUnit) n = kUnit;
  n -= n % kUnit;
  char dir[] = "/tmp/kxqm-bench-XXXXXX";
  check(mkdtemp(dir) != nullptr, "temporary directory");
  setenv("KXQM_HOME", dir, 1);
  // Two queue managers of the same layout: one for the engine, one whose
  // file the baseline works on directly.
  for (const char* qm : {"BENCH", "BASELINE"}) {
    check(kxqm::admin::create_qmgr(qm, "").ok, "create queue manager");
    define_bench_queue(qm);
  }
  std::string baseline = kxqm::qmgr_path(dir, "BASELINE") + "/store.db";

  const Case cases[] = {{100, false, false},  {100, false, true},    {100, true, false},
                        {100, true, true},    {10240, false, false}, {10240, false, true},
                        {10240, true, false}, {10240, true, true}};
  auto count_for = [&](const Case& c) {
    return c.persistent ? std::max(kUnit, (n / 4) - (n / 4) % kUnit) : n;
  };
  auto row = [](const char* store, const Case& c, int count, double engine, double bare) {
    std::printf("%-11s %-7d %-11s %-7s %7d %10.0f %10.0f %7.2f\n", store, c.size,
                c.persistent ? "persistent" : "not", c.unit_of_work ? "yes" : "no", count, engine,
                bare, engine / bare);
  };
  std::printf("%-11s %-7s %-11s %-7s %7s %10s %10s %7s\n", "store", "size", "persistence", "syncpt",
              "msgs", "engine/s", "bare/s", "ratio");
  for (const auto& c : cases) {
    int count = count_for(c);
    // Alternate the two and keep the better of two rounds of each, so that
    // neither side profits from warming up first.
    double engine = 0, bare = 0;
    for (int round = 0; round < 2; ++round) {
      bare = std::max(bare, baseline_rate(baseline, c, count));
      engine = std::max(engine, kxqm::bench::engine_rate("BENCH", c, count));
    }
    row("sqlite", c, count, engine, bare);
  }

  const char* pg_url = std::getenv("ZOLKA_TEST_PG_URL");
  if (pg_url != nullptr && *pg_url != '\0') {
    // Two queue managers in schemas of their own: one for the engine, one
    // whose tables the baseline works on directly.
    const std::string suffix = std::to_string(getpid());
    const std::string engine_schema = "kxbench_engine_" + suffix;
    const std::string bare_schema = "kxbench_bare_" + suffix;
    for (auto [qm, schema] :
         {std::pair<const char*, std::string>{"PGBENCH", engine_schema}, {"PGBASE", bare_schema}}) {
      kxqm::admin::Result r = kxqm::admin::create_qmgr(qm, "", {pg_url, schema});
      if (!r.ok) std::fprintf(stderr, "qmgr_bench: %s\n", r.error.c_str());
      check(r.ok, "create PostgreSQL queue manager");
      define_bench_queue(qm);
    }
    for (const auto& c : cases) {
      int count = count_for(c);
      double engine = 0, bare = 0;
      for (int round = 0; round < 2; ++round) {
        bare = std::max(bare, kxqm::bench::pg_baseline_rate(pg_url, bare_schema, c, count));
        engine = std::max(engine, kxqm::bench::engine_rate("PGBENCH", c, count));
      }
      row("postgresql", c, count, engine, bare);
    }
    std::printf("\n%-11s %-9s %-7s %-7s %7s %10s %10s %7s\n", "store", "consumers", "size",
                "syncpt", "msgs", "engine/s", "bare/s", "ratio");
    const int consumed = std::max(100, n / 2);
    for (bool syncpoint : {true, false}) {
      for (int consumers : {1, 2, 4}) {
        double engine = 0, bare = 0;
        for (int round = 0; round < 2; ++round) {
          bare = std::max(bare, kxqm::bench::pg_baseline_consumers_rate(pg_url, bare_schema,
                                                                        consumers, consumed, 100));
          engine = std::max(engine, kxqm::bench::engine_consumers_rate("PGBENCH", consumers,
                                                                       consumed, 100, syncpoint));
        }
        std::printf("%-11s %-9d %-7d %-7s %7d %10.0f %10.0f %7.2f\n", "postgresql", consumers, 100,
                    syncpoint ? "yes" : "no", consumed, engine, bare, engine / bare);
      }
    }
    std::string ignored;
    kxqm::PgStore::drop(pg_url, engine_schema, &ignored);
    kxqm::PgStore::drop(pg_url, bare_schema, &ignored);
  }
  std::filesystem::remove_all(dir);
  return 0;
}
