// pg_baseline.cpp: bare libpq puts and gets for the benchmark's baseline.
#include "pg_baseline.h"

#include <libpq-fe.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "kxic.h"

namespace kxqm::bench {

namespace {

// State 0 is what kTake looks for. Rank is the same in every row, so the order of taking falls to
// seq, the order of insertion.
constexpr const char* kInsert =
    "INSERT INTO messages(queue_id, state, owner, rank, priority, persistent, msg_id, correl_id,"
    " expires_at, descriptor, data) VALUES($1::bigint, 0, NULL, 0, 0, $2::bigint, $3::bytea, NULL,"
    " NULL, $4::bytea, $5::bytea)";
// The inner SELECT locks the first row that no other transaction holds. SKIP LOCKED makes
// competing consumers pass over each other's rows instead of waiting, and RETURNING brings the
// message back in the same round trip.
constexpr const char* kTake =
    "DELETE FROM messages WHERE seq = (SELECT seq FROM messages WHERE queue_id = $1::bigint"
    " AND state = 0 ORDER BY rank, seq LIMIT 1 FOR UPDATE SKIP LOCKED)"
    " RETURNING descriptor, data";

// The least a message needs: one table of the columns a message needs and
// one index for the default delivery order.
constexpr const char* kMinimalTables =
    "CREATE TABLE messages(seq bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,"
    " queue_id bigint NOT NULL, priority bigint NOT NULL, descriptor bytea NOT NULL,"
    " data bytea NOT NULL);"
    "CREATE INDEX messages_in_order ON messages(queue_id, priority DESC, seq)";
// The parameter numbers skip $2 and $3 so that insert can send the same five values to either
// statement. The server can accept the unused two because prepare states their types.
constexpr const char* kMinimalInsert =
    "INSERT INTO messages(queue_id, priority, descriptor, data)"
    " VALUES($1::bigint, 0, $4::bytea, $5::bytea)";
// The ORDER BY follows the columns and directions of the index messages_in_order, so the first
// message can be found without a sort.
constexpr const char* kMinimalTake =
    "DELETE FROM messages WHERE seq = (SELECT seq FROM messages WHERE queue_id = $1::bigint"
    " ORDER BY priority DESC, seq LIMIT 1 FOR UPDATE SKIP LOCKED)"
    " RETURNING descriptor, data";

// Each object owns one connection, closed by the destructor. Session settings and prepared
// statements belong to that connection, so every consumer thread builds an object of its own.
class Bare {
 public:
  // A connection to the queue manager in schema, or, with minimal, to the
  // minimal table made in schema.
  Bare(const std::string& url, const std::string& schema, bool durable, bool minimal = false)
      : conn_(PQconnectdb(url.c_str())) {
    check(PQstatus(conn_) == CONNECTION_OK, "baseline connect");
    // libpq allocates the quoted name, so it is copied into the string and then released with
    // PQfreemem. The quoting matters because the name is pasted into SQL text, where parameters
    // cannot stand for identifiers.
    char* q = PQescapeIdentifier(conn_, schema.data(), schema.size());
    quoted_schema_ = q;
    PQfreemem(q);
    // With synchronous_commit off, a commit returns without waiting for its log record to reach
    // the disk.
    exec(durable ? "SET synchronous_commit = on" : "SET synchronous_commit = off");
    exec("SET client_min_messages = warning");
    if (minimal) {
      exec("CREATE SCHEMA " + quoted_schema_);
      // The schema must exist and lead the search path before the table is made, because the
      // statements name messages without a schema. The prepare calls come last for the same
      // reason.
      exec("SET search_path TO " + quoted_schema_);
      exec(kMinimalTables);
      // There is no table of queues here, so any fixed number does, as long as insert and take use
      // the same one.
      queue_ = 1;
      prepare("insert", kMinimalInsert, 5);
      prepare("take", kMinimalTake, 1);
      return;
    }
    exec("SET search_path TO " + quoted_schema_);
    PGresult* r = PQexec(conn_, "SELECT id FROM queues WHERE name = 'BENCH.Q'");
    check(PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1, "baseline queue");
    queue_ = std::strtoll(PQgetvalue(r, 0, 0), nullptr, 10);
    PQclear(r);
    prepare("insert", kInsert, 5);
    prepare("take", kTake, 1);
  }

  void drop_schema() { exec("DROP SCHEMA " + quoted_schema_ + " CASCADE"); }
  ~Bare() { PQfinish(conn_); }

  void exec(const std::string& sql) {
    PGresult* r = PQexec(conn_, sql.c_str());
    // Only statements that return no rows pass this check; a SELECT sent through exec would end
    // the program.
    check(PQresultStatus(r) == PGRES_COMMAND_OK, sql.c_str());
    PQclear(r);
  }

  void insert(const std::string& payload, bool persistent, int i) {
    std::string queue = std::to_string(queue_);
    std::string persist = persistent ? "1" : "0";
    unsigned char id[24] = {};
    // The number fills the first bytes and the rest stay zero. take never looks at this
    // identifier.
    std::memcpy(id, &i, sizeof i);
    KXMD md;
    kx_init_md(&md);
    const char* values[] = {queue.c_str(), persist.c_str(), reinterpret_cast<const char*>(id),
                            reinterpret_cast<const char*>(&md), payload.data()};
    // Lengths count only for binary values. The first two are sent as text, which libpq reads up
    // to the terminator, so their lengths are 0.
    int lengths[] = {0, 0, 24, static_cast<int>(sizeof md), static_cast<int>(payload.size())};
    int formats[] = {0, 0, 1, 1, 1};
    PGresult* r = PQexecPrepared(conn_, "insert", 5, values, lengths, formats, 1);
    check(PQresultStatus(r) == PGRES_COMMAND_OK, "baseline insert");
    PQclear(r);
  }

  // Claims and deletes the first message; false when there is none.
  bool take(std::vector<char>* buffer) {
    std::string queue = std::to_string(queue_);
    const char* values[] = {queue.c_str()};
    // The null arrays mean that the one parameter is text. The last argument asks for binary
    // results, so the bytea columns can be copied below without unescaping.
    PGresult* r = PQexecPrepared(conn_, "take", 1, values, nullptr, nullptr, 1);
    check(PQresultStatus(r) == PGRES_TUPLES_OK, "baseline take");
    // An empty queue is still a successful statement, with no rows, and gives false.
    bool found = PQntuples(r) == 1;
    if (found) {
      KXMD md;
      check(PQgetlength(r, 0, 0) == static_cast<int>(sizeof md), "baseline descriptor");
      std::memcpy(&md, PQgetvalue(r, 0, 0), sizeof md);
      std::size_t n = std::min(buffer->size(), static_cast<std::size_t>(PQgetlength(r, 0, 1)));
      std::memcpy(buffer->data(), PQgetvalue(r, 0, 1), n);
    }
    PQclear(r);
    return found;
  }

 private:
  void prepare(const char* name, const char* sql, int params) {
    // bigint, bigint, then bytea: the insert's parameters, the take's first.
    const Oid types[] = {20, 20, 17, 17, 17};
    PGresult* r = PQprepare(conn_, name, sql, params, types);
    check(PQresultStatus(r) == PGRES_COMMAND_OK, "baseline prepare");
    PQclear(r);
  }
  PGconn* conn_;
  std::string quoted_schema_;
  long long queue_ = 0;
};

}  // namespace

double pg_baseline_rate(const std::string& url, const std::string& schema, const Case& c, int n) {
  Bare db(url, schema, c.persistent);
  std::string payload(static_cast<std::size_t>(c.size), 'p');
  std::vector<char> buffer(static_cast<std::size_t>(c.size));
  auto start = Clock::now();
  for (int i = 0; i < n; ++i) {
    // A transaction opens at i = 0, 10, 20 and commits after i = 9, 19, 29, so n must be a
    // multiple of kUnit. In the other cases each statement is its own transaction.
    if (c.unit_of_work && i % kUnit == 0) db.exec("BEGIN");
    db.insert(payload, c.persistent, i);
    if (c.unit_of_work && (i + 1) % kUnit == 0) db.exec("COMMIT");
  }
  for (int i = 0; i < n; ++i) {
    if (c.unit_of_work && i % kUnit == 0) db.exec("BEGIN");
    check(db.take(&buffer), "baseline take (queue empty)");
    if (c.unit_of_work && (i + 1) % kUnit == 0) db.exec("COMMIT");
  }
  return n / seconds_since(start);
}

double pg_minimal_rate(const std::string& url, const std::string& schema, int n) {
  Bare db(url, schema, false, true);
  std::string payload(100, 'p');
  std::vector<char> buffer(100);
  auto start = Clock::now();
  for (int i = 0; i < n; ++i) {
    db.insert(payload, false, i);
    check(db.take(&buffer), "minimal take (queue empty)");
  }
  // The rate is fixed before the schema is dropped, so the drop is not timed. The drop lets a
  // later call use the same schema name, which CREATE SCHEMA would otherwise refuse.
  double rate = n / seconds_since(start);
  db.drop_schema();
  return rate;
}

double pg_baseline_consumers_rate(const std::string& url, const std::string& schema, int consumers,
                                  int n, int size) {
  {
    Bare db(url, schema, true);
    std::string payload(static_cast<std::size_t>(size), 'p');
    // One transaction covers the whole fill, and the connection closes with the block before any
    // consumer connects.
    db.exec("BEGIN");
    for (int i = 0; i < n; ++i) db.insert(payload, true, i);
    db.exec("COMMIT");
  }
  std::atomic<int> ready{0};
  std::atomic<bool> go{false};
  std::atomic<int> got{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < consumers; ++t) {
    threads.emplace_back([&] {
      Bare db(url, schema, true);
      std::vector<char> buffer(static_cast<std::size_t>(size));
      ++ready;
      while (!go) std::this_thread::yield();
      while (db.take(&buffer)) ++got;
    });
  }
  while (ready < consumers) std::this_thread::yield();
  auto start = Clock::now();
  go = true;
  for (auto& t : threads) t.join();
  double rate = got / seconds_since(start);
  // A consumer may stop while others still hold the last rows, since SKIP LOCKED hides those from
  // it. The holders delete and count them, so the total still comes to n.
  check(got == n, "baseline: every message got once");
  return rate;
}

}  // namespace kxqm::bench
