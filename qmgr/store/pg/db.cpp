// pg/db.cpp: the libpq session, statement and transaction wrappers.
#include "store/pg/db.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "store/pg/url.h"

namespace kxqm::pg {

namespace {

// Type identifiers of the server's catalog (fixed since forever).
constexpr unsigned kByteaOid = 17;
constexpr unsigned kInt8Oid = 20;
constexpr unsigned kTextOid = 25;

// Settings of every session.  Both ends probe an idle connection, so that
// a machine or network that went away is noticed within a minute rather
// than hours; a session never sits inside a transaction between calls, so
// one that does (a client stopped half way) is ended.
constexpr const char* kSessionSettings =
    "SELECT set_config('tcp_keepalives_idle', '20', false),"
    " set_config('tcp_keepalives_interval', '5', false),"
    " set_config('tcp_keepalives_count', '4', false),"
    " set_config('idle_in_transaction_session_timeout', '60s', false),"
    " set_config('client_min_messages', 'warning', false),"
    " set_config('statement_timeout',"
    "   CASE WHEN current_setting('statement_timeout') = '0' THEN '60s'"
    "   ELSE current_setting('statement_timeout') END, false)";

std::string first_line(const char* message) {
  std::string s = message ? message : "";
  auto nl = s.find('\n');
  if (nl != std::string::npos) s.resize(nl);
  return s;
}

// Drives a connection started with PQconnectStartParams to its end, within
// its connect_timeout (at least 2 seconds, as libpq itself takes it).
bool finish_connecting(PGconn* conn) {
  int timeout_s = 0;
  if (PQconninfoOption* options = PQconninfo(conn)) {
    for (PQconninfoOption* o = options; o->keyword != nullptr; ++o) {
      if (std::strcmp(o->keyword, "connect_timeout") == 0 && o->val != nullptr)
        timeout_s = std::atoi(o->val);
    }
    PQconninfoFree(options);
  }
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::seconds(timeout_s > 0 ? std::max(timeout_s, 2) : 3600);
  PostgresPollingStatusType state = PGRES_POLLING_WRITING;
  for (;;) {
    if (PQstatus(conn) == CONNECTION_BAD) return false;
    if (state == PGRES_POLLING_OK) return true;
    if (state == PGRES_POLLING_FAILED) return false;
    pollfd p{PQsocket(conn), static_cast<short>(state == PGRES_POLLING_READING ? POLLIN : POLLOUT),
             0};
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now())
                    .count();
    if (p.fd < 0 || left <= 0) return false;
    int ready = poll(&p, 1, static_cast<int>(std::min<long long>(left, 1000)));
    if (ready < 0 && errno != EINTR) return false;
    if (ready > 0) state = PQconnectPoll(conn);
  }
}

}  // namespace

StoreStatus status_of_sqlstate(std::string_view state) {
  if (state.size() != 5) return StoreStatus::kConnectionBroken;
  // Connection exceptions, the server shutting down or starting, and
  // statements cancelled by a time limit.
  if (state.substr(0, 2) == "08" || state == "57P01" || state == "57P02" || state == "57P03" ||
      state == "57014" || state == "25P03")
    return StoreStatus::kConnectionBroken;
  if (state == "23505" || state == "42P06") return StoreStatus::kAlreadyExists;
  if (state == "40001" || state == "40P01" || state == "55P03") return StoreStatus::kBusy;
  if (state == "53100") return StoreStatus::kNoSpace;
  // The schema or its tables are missing or of another shape.
  if (state == "3F000" || state == "42P01" || state == "42703") return StoreStatus::kDamaged;
  return StoreStatus::kFailed;
}

std::unique_ptr<Server> Server::connect(const std::string& url, StoreStatus* status,
                                        std::string* error) {
  *status = StoreStatus::kConnectionBroken;
  std::string problem = url_problem(url);
  if (!problem.empty()) {
    *status = StoreStatus::kDamaged;
    *error = problem;
    return nullptr;
  }
  // Settings before the URL are defaults that the URL may change; the
  // client probes an idle connection as the server does.
  const char* keys[] = {
      "connect_timeout",  "keepalives",       "keepalives_idle", "keepalives_interval",
      "keepalives_count", "application_name", "dbname",          nullptr};
  const char* values[] = {"10", "1", "20", "5", "4", "kxic32", url.c_str(), nullptr};
  PGconn* conn = PQconnectStartParams(keys, values, 1);
  if (conn == nullptr) {
    *error = "out of memory";
    return nullptr;
  }
  // The server's notices (warnings at the start of a session, the reason
  // a session is ended) are not for the program's standard error: the
  // processor is in place before the first message is read.
  PQsetNoticeProcessor(
      conn, [](void*, const char*) {}, nullptr);
  if (!finish_connecting(conn)) {
    *error = first_line(PQerrorMessage(conn));
    if (error->empty()) *error = "timeout expired";
    PQfinish(conn);
    return nullptr;
  }
  std::unique_ptr<Server> server(new Server(conn));
  try {
    server->run(kSessionSettings);
  } catch (const sql::Failure& e) {
    *status = e.status;
    *error = "the server refused the session's settings";
    return nullptr;
  }
  *status = StoreStatus::kOk;
  return server;
}

Server::~Server() {
  close();
}

void Server::close() {
  if (conn_ != nullptr) PQfinish(conn_);
  conn_ = nullptr;
  prepared_.clear();
}

void Server::fail(PGresult* r) {
  const char* state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
  std::string_view sqlstate = state ? state : "";
  StoreStatus status = (conn_ == nullptr || PQstatus(conn_) != CONNECTION_OK)
                           ? StoreStatus::kConnectionBroken
                           : status_of_sqlstate(sqlstate);
  if (r) PQclear(r);
  if (status == StoreStatus::kConnectionBroken) close();
  throw sql::Failure{status};
}

sql::Rows Server::run(const char* sql, const sql::Params& params) {
  PGresult* r = execute(sql, params, sql::dollar_marks);
  return sql::Rows(this, r, PQntuples(r) > 0);
}

std::int64_t Server::insert(const char* sql, const sql::Params& params) {
  sql::Rows r(
      this,
      execute(sql, params,
              [](std::string_view text) { return sql::dollar_marks(text) + " RETURNING id"; }),
      true);
  if (!r.next()) throw sql::Failure{StoreStatus::kFailed};
  return r.integer(0);
}

PGresult* Server::execute(const char* sql, const sql::Params& params,
                          std::string (*prepare_text)(std::string_view)) {
  if (conn_ == nullptr) throw sql::Failure{StoreStatus::kConnectionBroken};
  using Kind = sql::Params::Kind;
  const int count = params.count();
  for (int i = 0; i < count; ++i) {
    const sql::Params::Value& v = params[i];
    if (v.size > static_cast<std::size_t>(INT_MAX)) throw sql::Failure{StoreStatus::kFailed};
    formats_[i] = 1;
    switch (v.kind) {
      case Kind::kNull:
        types_[i] = v.bytes_type ? kByteaOid : kInt8Oid;
        values_[i] = nullptr;
        lengths_[i] = 0;
        break;
      case Kind::kInteger: {
        auto u = static_cast<std::uint64_t>(v.integer);
        for (int b = 7; b >= 0; --b) {
          integers_[i][b] = static_cast<char>(u & 0xff);
          u >>= 8;
        }
        types_[i] = kInt8Oid;
        values_[i] = integers_[i];
        lengths_[i] = 8;
        break;
      }
      case Kind::kName:
      case Kind::kText:
      case Kind::kBytes:
        // Names are text; free text and bytes are bytea, so that any byte
        // survives.  An empty value still needs a pointer: null is NULL.
        types_[i] = v.kind == Kind::kName ? kTextOid : kByteaOid;
        values_[i] = v.size ? v.data : "";
        lengths_[i] = static_cast<int>(v.size);
        break;
    }
  }
  auto it = prepared_.find(sql);
  char name[16];
  if (it == prepared_.end()) {
    const int number = static_cast<int>(prepared_.size()) + 1;
    std::snprintf(name, sizeof name, "k%d", number);
    PGresult* r = PQprepare(conn_, name, prepare_text(sql).c_str(), count, types_);
    if (PQresultStatus(r) != PGRES_COMMAND_OK) fail(r);
    PQclear(r);
    it = prepared_.emplace(sql, number).first;
  } else {
    std::snprintf(name, sizeof name, "k%d", it->second);
  }
  PGresult* r = PQexecPrepared(conn_, name, count, values_, lengths_, formats_, 1);
  ExecStatusType st = PQresultStatus(r);
  if (st != PGRES_TUPLES_OK && st != PGRES_COMMAND_OK) fail(r);
  return r;
}

bool Server::step(void* handle, int* row) {
  if (*row + 1 >= PQntuples(static_cast<PGresult*>(handle))) return false;
  ++*row;
  return true;
}

bool Server::is_null(void* handle, int row, int col) {
  return PQgetisnull(static_cast<PGresult*>(handle), row, col) != 0;
}

std::int64_t Server::integer(void* handle, int row, int col) {
  auto* r = static_cast<PGresult*>(handle);
  if (PQgetisnull(r, row, col)) return 0;
  const auto* p = reinterpret_cast<const unsigned char*>(PQgetvalue(r, row, col));
  int n = PQgetlength(r, row, col);
  if (n != 2 && n != 4 && n != 8) throw sql::Failure{StoreStatus::kDamaged};
  std::uint64_t u = 0;
  for (int i = 0; i < n; ++i) u = (u << 8) | p[i];
  // Sign-extend the shorter types.
  int unused = 64 - 8 * n;
  return unused ? static_cast<std::int64_t>(u << unused) >> unused : static_cast<std::int64_t>(u);
}

std::span<const std::uint8_t> Server::bytes(void* handle, int row, int col) {
  auto* r = static_cast<PGresult*>(handle);
  return {reinterpret_cast<const std::uint8_t*>(PQgetvalue(r, row, col)),
          static_cast<std::size_t>(PQgetlength(r, row, col))};
}

std::int64_t Server::changed(void* handle) {
  const char* n = PQcmdTuples(static_cast<PGresult*>(handle));
  return (n && *n) ? std::strtoll(n, nullptr, 10) : 0;
}

void Server::finish(void* handle) noexcept {
  PQclear(static_cast<PGresult*>(handle));
}

void Server::exec(const std::string& sql) {
  if (conn_ == nullptr) throw sql::Failure{StoreStatus::kConnectionBroken};
  PGresult* r = PQexec(conn_, sql.c_str());
  ExecStatusType st = PQresultStatus(r);
  if (st != PGRES_TUPLES_OK && st != PGRES_COMMAND_OK) fail(r);
  PQclear(r);
}

std::string Server::quote(std::string_view identifier) {
  if (conn_ == nullptr) throw sql::Failure{StoreStatus::kConnectionBroken};
  char* q = PQescapeIdentifier(conn_, identifier.data(), identifier.size());
  if (q == nullptr) throw sql::Failure{StoreStatus::kFailed};
  std::string out(q);
  PQfreemem(q);
  return out;
}

void Server::listen(const std::string& quoted_channel) {
  exec("LISTEN " + quoted_channel);
}

void Server::wait_readable(std::chrono::milliseconds timeout) {
  if (conn_ == nullptr || timeout.count() <= 0) return;
  pollfd p{PQsocket(conn_), POLLIN, 0};
  if (p.fd < 0) {
    close();
    return;
  }
  // EINTR and time-outs just return; the caller looks again.
  poll(&p, 1, static_cast<int>(std::min<std::int64_t>(timeout.count(), 1 << 30)));
}

void Server::begin(sql::TxKind kind, sql::Durability durability) {
  if (kind == sql::TxKind::kRead)
    exec("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
  else
    exec(durability == sql::Durability::kDurable ? "BEGIN"
                                                 : "BEGIN; SET LOCAL synchronous_commit = off");
}

void Server::commit() {
  exec("COMMIT");
}

void Server::rollback() noexcept {
  if (conn_ == nullptr) return;
  try {
    exec("ROLLBACK");
  } catch (const sql::Failure&) {
    // The session is closed then; nothing is left to roll back.
  }
}

}  // namespace kxqm::pg
