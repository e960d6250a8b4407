// pg_db.cpp: the libpq session, statement and transaction wrappers.
#include "store/pg_db.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "store/pg_url.h"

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

Params& Params::add(unsigned type, const char* value, std::size_t length) {
  types_.push_back(type);
  values_.push_back(value);
  lengths_.push_back(static_cast<int>(length));
  formats_.push_back(1);
  return *this;
}

Params& Params::integer(std::int64_t v) {
  auto bytes = std::make_unique<char[]>(8);
  auto u = static_cast<std::uint64_t>(v);
  for (int i = 7; i >= 0; --i) {
    bytes[i] = static_cast<char>(u & 0xff);
    u >>= 8;
  }
  const char* p = bytes.get();
  integers_.push_back(std::move(bytes));
  return add(kInt8Oid, p, 8);
}

Params& Params::null_integer() {
  return add(kInt8Oid, nullptr, 0);
}

Params& Params::text(std::string_view v) {
  // An empty value still needs a non-null pointer: null means SQL NULL.
  return add(kTextOid, v.empty() ? "" : v.data(), v.size());
}

Params& Params::bytes(std::span<const std::uint8_t> v) {
  return add(kByteaOid, v.empty() ? "" : reinterpret_cast<const char*>(v.data()), v.size());
}

Params& Params::bytes(std::string_view v) {
  return add(kByteaOid, v.empty() ? "" : v.data(), v.size());
}

Params& Params::null_bytes() {
  return add(kByteaOid, nullptr, 0);
}

std::int64_t Rows::changed() const {
  const char* n = PQcmdTuples(r_);
  return (n && *n) ? std::strtoll(n, nullptr, 10) : 0;
}

std::int64_t Rows::integer(int row, int col) const {
  if (PQgetisnull(r_, row, col)) return 0;
  const auto* p = reinterpret_cast<const unsigned char*>(PQgetvalue(r_, row, col));
  int n = PQgetlength(r_, row, col);
  if (n != 2 && n != 4 && n != 8) throw PgError{StoreStatus::kDamaged, {}};
  std::uint64_t u = 0;
  for (int i = 0; i < n; ++i) u = (u << 8) | p[i];
  // Sign-extend the shorter types.
  int unused = 64 - 8 * n;
  return unused ? static_cast<std::int64_t>(u << unused) >> unused : static_cast<std::int64_t>(u);
}

std::string Rows::text(int row, int col) const {
  return std::string(PQgetvalue(r_, row, col), static_cast<std::size_t>(PQgetlength(r_, row, col)));
}

std::span<const std::uint8_t> Rows::bytes(int row, int col) const {
  return {reinterpret_cast<const std::uint8_t*>(PQgetvalue(r_, row, col)),
          static_cast<std::size_t>(PQgetlength(r_, row, col))};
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
  } catch (const PgError& e) {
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
  std::string sqlstate = state ? state : "";
  if (r) PQclear(r);
  StoreStatus status = (conn_ == nullptr || PQstatus(conn_) != CONNECTION_OK)
                           ? StoreStatus::kConnectionBroken
                           : status_of_sqlstate(sqlstate);
  if (status == StoreStatus::kConnectionBroken) close();
  throw PgError{status, sqlstate};
}

Rows Server::run(const std::string& sql, const Params& params) {
  if (conn_ == nullptr) throw PgError{StoreStatus::kConnectionBroken, {}};
  auto it = prepared_.find(sql);
  if (it == prepared_.end()) {
    std::string name = "k" + std::to_string(prepared_.size() + 1);
    PGresult* r = PQprepare(conn_, name.c_str(), sql.c_str(), params.count(), params.types());
    if (PQresultStatus(r) != PGRES_COMMAND_OK) fail(r);
    PQclear(r);
    it = prepared_.emplace(sql, std::move(name)).first;
  }
  PGresult* r = PQexecPrepared(conn_, it->second.c_str(), params.count(), params.values(),
                               params.lengths(), params.formats(), 1);
  ExecStatusType st = PQresultStatus(r);
  if (st != PGRES_TUPLES_OK && st != PGRES_COMMAND_OK) fail(r);
  return Rows(r);
}

void Server::exec(const std::string& sql) {
  if (conn_ == nullptr) throw PgError{StoreStatus::kConnectionBroken, {}};
  PGresult* r = PQexec(conn_, sql.c_str());
  ExecStatusType st = PQresultStatus(r);
  if (st != PGRES_TUPLES_OK && st != PGRES_COMMAND_OK) fail(r);
  PQclear(r);
}

std::string Server::quote(std::string_view identifier) {
  if (conn_ == nullptr) throw PgError{StoreStatus::kConnectionBroken, {}};
  char* q = PQescapeIdentifier(conn_, identifier.data(), identifier.size());
  if (q == nullptr) throw PgError{StoreStatus::kFailed, {}};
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

Transaction::Transaction(Server& server, bool durable) : server_(server) {
  server_.exec(durable ? "BEGIN" : "BEGIN; SET LOCAL synchronous_commit = off");
  open_ = true;
}

Transaction::~Transaction() {
  if (open_ && !server_.broken()) {
    try {
      server_.exec("ROLLBACK");
    } catch (const PgError&) {
      // The session is closed then; nothing is left to roll back.
    }
  }
}

void Transaction::commit() {
  open_ = false;
  server_.exec("COMMIT");
}

}  // namespace kxqm::pg
