// qmgr_bench.cpp: put-then-get throughput of the queue manager, as a ratio
// to bare SQL statements doing the same inserts and deletes with the same
// durability settings, measured in the same run.
//
// For every case (message size, persistence, inside or outside units of
// work) the engine puts N messages through KXPUT and gets them back through
// KXGET; the baseline inserts the same rows into a store of the same layout
// and selects and deletes them again, one transaction per operation outside
// units of work and one per unit of UNIT messages inside them.  Three rows
// more for each store:
//   minimal         one put and its get at a time (100 bytes, not
//                   persistent, outside units of work) against the least a
//                   message needs: one table with one index for the
//                   delivery order, an insert, then a select and delete,
//                   each in its own transaction;
//   deep            the same round trip on a queue that holds DEEP other
//                   messages, against the round trip on an empty queue;
//   deep correl-id  as deep, each get asking for the correlation
//                   identifier of the message just put.
// Then 1, 2 and 4 competing consumers empty a queue of persistent messages
// (under units of work, one commit per message, and outside them), against
// as many bare consumers with one transaction per message (SELECT and
// DELETE on SQLite, DELETE of a row found FOR UPDATE SKIP LOCKED on
// PostgreSQL).  The rows are measured for the embedded SQLite store and,
// when ZOLKA_TEST_PG_URL names a PostgreSQL database
// (scripts/pg_test_server.sh; start it with PG_TEST_FSYNC=on for figures
// that mean something), for the PostgreSQL store against bare libpq (in a
// build with PostgreSQL support).
//
// Usage: qmgr_bench [N [DEEP]]   (N messages per case, default 2000;
// persistent cases use N/4 since every commit waits for the disk; DEEP
// messages on the deep queue, default 100000)
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "admin/admin.h"
#include "bench_engine.h"
#include "engine/defaults.h"
#include "engine/names.h"
#include "kxic.h"
#include "pg_baseline.h"
#include "sqlite_baseline.h"
#include "store/open_store.h"

namespace {

using kxqm::bench::Case;
using kxqm::bench::check;
using kxqm::bench::kDeepQueue;
using kxqm::bench::kUnit;

const Case kCases[] = {{100, false, false},  {100, false, true},    {100, true, false},
                       {100, true, true},    {10240, false, false}, {10240, false, true},
                       {10240, true, false}, {10240, true, true}};

// Defines the bench queue and the deep queue, as deep as a queue may be,
// on qmgr.
void define_bench_queues(const char* qmgr) {
  std::unique_ptr<kxqm::admin::QmgrAdmin> admin;
  check(kxqm::admin::QmgrAdmin::open(qmgr, &admin).ok, "open queue manager");
  for (const char* name : {kxqm::bench::kBenchQueue, kDeepQueue}) {
    kxqm::QueueDefinition q = kxqm::default_local_queue(name);
    q.set(kxqm::QueueInt::kMaxDepth, kxqm::kMaxDepthLimit);
    check(admin->define_queue(q).ok, "define queue");
  }
}

// Runs engine and bare in turn, twice, and keeps the better of each, so
// that neither side profits from warming up first.
template <class Engine, class Bare>
std::pair<double, double> best_of_two(Engine&& engine, Bare&& bare) {
  double e = 0, b = 0;
  for (int round = 0; round < 2; ++round) {
    b = std::max(b, bare());
    e = std::max(e, engine());
  }
  return {e, b};
}

void header() {
  std::printf("%-11s %-7s %-11s %-7s %7s %10s %10s %7s\n", "store", "size", "persistence", "syncpt",
              "msgs", "engine/s", "bare/s", "ratio");
}

void row(const char* store, const Case& c, int count, std::pair<double, double> rates) {
  std::printf("%-11s %-7d %-11s %-7s %7d %10.0f %10.0f %7.2f\n", store, c.size,
              c.persistent ? "persistent" : "not", c.unit_of_work ? "yes" : "no", count,
              rates.first, rates.second, rates.first / rates.second);
}

// A row of the minimal and deep kind: 100 bytes, not persistent, outside
// units of work, with the words that say what it compares.
void extra_row(const char* store, const char* words, int count, std::pair<double, double> rates) {
  std::printf("%-11s %-7d %-11s %-7s %-15s %7d %10.0f %10.0f %7.2f\n", store, 100, "not", "no",
              words, count, rates.first, rates.second, rates.first / rates.second);
}

void consumers_header() {
  std::printf("\n%-11s %-9s %-7s %-7s %7s %10s %10s %7s\n", "store", "consumers", "size", "syncpt",
              "msgs", "engine/s", "bare/s", "ratio");
}

// What the rows of one store need from it.
struct StoreRun {
  const char* label;
  std::string engine_qmgr;
  std::function<double(const Case&, int)> bare;
  std::function<double(int)> minimal;
  std::function<double(int, int)> bare_consumers;  // consumers, messages
};

// The put-then-get rows, the minimal and deep rows of one store; the
// consumer rows are kept in consumer_lines for the table after.
void run_store(const StoreRun& run, int n, int deep, std::string* consumer_lines) {
  using namespace kxqm::bench;
  auto count_for = [&](const Case& c) {
    return c.persistent ? std::max(kUnit, (n / 4) - (n / 4) % kUnit) : n;
  };
  for (const auto& c : kCases) {
    int count = count_for(c);
    row(run.label, c, count,
        best_of_two([&] { return engine_rate(run.engine_qmgr, c, count); },
                    [&] { return run.bare(c, count); }));
  }
  extra_row(
      run.label, "minimal", n,
      best_of_two([&] { return engine_round_trip_rate(run.engine_qmgr, kBenchQueue, n, false); },
                  [&] { return run.minimal(n); }));
  fill_queue(run.engine_qmgr, kDeepQueue, deep, 100);
  for (bool by_correl_id : {false, true}) {
    extra_row(
        run.label, by_correl_id ? "deep correl-id" : "deep", n,
        best_of_two(
            [&] { return engine_round_trip_rate(run.engine_qmgr, kDeepQueue, n, by_correl_id); },
            [&] { return engine_round_trip_rate(run.engine_qmgr, kBenchQueue, n, by_correl_id); }));
  }
  std::fflush(stdout);
  const int consumed = std::max(100, n / 2);
  for (bool syncpoint : {true, false}) {
    for (int consumers : {1, 2, 4}) {
      auto rates = best_of_two(
          [&] {
            return engine_consumers_rate(run.engine_qmgr, consumers, consumed, 100, syncpoint);
          },
          [&] { return run.bare_consumers(consumers, consumed); });
      char line[160];
      std::snprintf(line, sizeof line, "%-11s %-9d %-7d %-7s %7d %10.0f %10.0f %7.2f\n", run.label,
                    consumers, 100, syncpoint ? "yes" : "no", consumed, rates.first, rates.second,
                    rates.first / rates.second);
      *consumer_lines += line;
    }
  }
}

#if ZOLKA_WITH_POSTGRESQL
// The rows of the PostgreSQL store, when ZOLKA_TEST_PG_URL names a
// database; the schemas they use are dropped again.
void run_postgresql_rows(int n, int deep, std::string* consumer_lines) {
  using namespace kxqm::bench;
  const char* pg_url = std::getenv("ZOLKA_TEST_PG_URL");
  if (pg_url == nullptr || *pg_url == '\0') return;
  // Two queue managers in schemas of their own: one for the engine, one
  // whose tables the baseline works on directly; the minimal table gets a
  // schema of its own each time.
  const std::string suffix = std::to_string(getpid());
  const std::string engine_schema = "kxbench_engine_" + suffix;
  const std::string bare_schema = "kxbench_bare_" + suffix;
  std::vector<std::string> schemas;
  for (auto [qm, schema] :
       {std::pair<const char*, std::string>{"PGBENCH", engine_schema}, {"PGBASE", bare_schema}}) {
    kxqm::admin::Result r = kxqm::admin::create_qmgr(qm, "", {pg_url, schema});
    if (!r.ok) std::fprintf(stderr, "qmgr_bench: %s\n", r.error.c_str());
    check(r.ok, "create PostgreSQL queue manager");
    define_bench_queues(qm);
    schemas.push_back(schema);
  }
  const std::string minimal_schema = "kxbench_minimal_" + suffix;
  run_store(
      {"postgresql", "PGBENCH",
       [&](const Case& c, int count) { return pg_baseline_rate(pg_url, bare_schema, c, count); },
       [&](int count) { return pg_minimal_rate(pg_url, minimal_schema, count); },
       [&](int consumers, int count) {
         return pg_baseline_consumers_rate(pg_url, bare_schema, consumers, count, 100);
       }},
      n, deep, consumer_lines);
  std::string ignored;
  for (const auto& schema : schemas)
    kxqm::drop_store(kxqm::postgresql_location(pg_url, schema), &ignored);
}
#else
// A build without PostgreSQL support has no PostgreSQL rows.
void run_postgresql_rows(int, int, std::string*) {}
#endif

}  // namespace

int main(int argc, char** argv) {
  using namespace kxqm::bench;
  int n = argc > 1 ? std::atoi(argv[1]) : 2000;
  if (n < kUnit) n = kUnit;
  n -= n % kUnit;
  const int deep = argc > 2 ? std::max(1, std::atoi(argv[2])) : 100000;
  char dir[] = "/tmp/kxqm-bench-XXXXXX";
  check(mkdtemp(dir) != nullptr, "temporary directory");
  setenv("KXQM_HOME", dir, 1);
  // Two queue managers of the same layout: one for the engine, one whose
  // file the baseline works on directly.
  for (const char* qm : {"BENCH", "BASELINE"}) {
    check(kxqm::admin::create_qmgr(qm, "").ok, "create queue manager");
    define_bench_queues(qm);
  }
  const std::string baseline = kxqm::qmgr_path(dir, "BASELINE") + "/store.db";
  const std::string minimal = std::string(dir) + "/minimal.db";

  header();
  std::string consumer_lines;
  run_store({"sqlite", "BENCH",
             [&](const Case& c, int count) { return sqlite_baseline_rate(baseline, c, count); },
             [&](int count) { return sqlite_minimal_rate(minimal, count); },
             [&](int consumers, int count) {
               return sqlite_baseline_consumers_rate(baseline, consumers, count, 100);
             }},
            n, deep, &consumer_lines);

  run_postgresql_rows(n, deep, &consumer_lines);
  consumers_header();
  std::fputs(consumer_lines.c_str(), stdout);
  std::filesystem::remove_all(dir);
  return 0;
}
