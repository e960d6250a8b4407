// pg_db.h: a thin, careful layer over libpq for the PostgreSQL store.
//
// Server owns one database session.  Every statement with values goes
// through run(), which prepares the statement once per session and sends
// every value as a bound parameter in binary form (the statement's text is
// always a constant of the program); results come back in binary form too.
// Failures travel as PgError inside the PostgreSQL store and are turned
// into a StoreStatus where a session method ends.
//
// A session that loses its server, or whose statement was cancelled by a
// time limit, is closed at once and stays unusable: its database session,
// and with it the session lock that says its connection is alive, ends, so
// that its unit of work is backed out by whoever looks next.
#pragma once

#include <libpq-fe.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "store/store.h"

namespace kxqm::pg {

// A failed statement or a lost session.
struct PgError {
  StoreStatus status;
  std::string sqlstate;  // five characters, or empty when the session was lost
};

// The values of one statement, each with its type, all in binary form.
// Text and bytes are not copied: they must stay alive until the statement
// has run.
class Params {
 public:
  Params() = default;
  // The values point into the callers' buffers and into this object: a
  // Params is used where it is made, never copied.
  Params(const Params&) = delete;
  Params& operator=(const Params&) = delete;

  Params& integer(std::int64_t v);
  Params& null_integer();
  // Text that the program has checked (names of objects).
  Params& text(std::string_view v);
  // Bytes, stored as bytea: free text of users and message contents.
  Params& bytes(std::span<const std::uint8_t> v);
  Params& bytes(std::string_view v);
  Params& null_bytes();

  int count() const { return static_cast<int>(types_.size()); }
  const unsigned* types() const { return types_.data(); }
  const char* const* values() const { return values_.data(); }
  const int* lengths() const { return lengths_.data(); }
  const int* formats() const { return formats_.data(); }

 private:
  Params& add(unsigned type, const char* value, std::size_t length);
  std::vector<unsigned> types_;
  std::vector<const char*> values_;
  std::vector<int> lengths_;
  std::vector<int> formats_;
  // Integers in network order, each in a heap block of its own.
  std::vector<std::unique_ptr<char[]>> integers_;
};

// The rows a statement returned (binary form).
class Rows {
 public:
  explicit Rows(PGresult* r) : r_(r) {}
  ~Rows() { PQclear(r_); }
  Rows(Rows&& o) noexcept : r_(o.r_) { o.r_ = nullptr; }
  Rows(const Rows&) = delete;
  Rows& operator=(const Rows&) = delete;

  int count() const { return PQntuples(r_); }
  bool empty() const { return count() == 0; }
  // Rows changed by an INSERT, UPDATE or DELETE.
  std::int64_t changed() const;
  bool is_null(int row, int col) const { return PQgetisnull(r_, row, col) != 0; }
  // A smallint, integer or bigint column; 0 when null.
  std::int64_t integer(int row, int col) const;
  std::string text(int row, int col) const;
  std::span<const std::uint8_t> bytes(int row, int col) const;

 private:
  PGresult* r_;
};

class Server {
 public:
  // Connects with a URL that carries no password (libpq finds it in its
  // password file or environment).  On failure returns null with
  // kConnectionBroken (no server there, or it refused us) and a one-line
  // reason in *error, which never contains a password.
  static std::unique_ptr<Server> connect(const std::string& url, StoreStatus* status,
                                         std::string* error);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Runs a statement with its values; throws PgError.
  Rows run(const std::string& sql, const Params& params = Params());
  // Runs SQL text without values: transaction control and the schema's
  // DDL, whose only variable part is an identifier quoted by quote().
  void exec(const std::string& sql);
  // The identifier as SQL text, quoted by libpq.
  std::string quote(std::string_view identifier);
  bool broken() const { return conn_ == nullptr; }
  // Closes the session for good (see the top of this file).
  void close();

  // Notifications.  listen() starts listening on a channel; notifications
  // that arrived since the last call are handed to sink as payloads.
  void listen(const std::string& quoted_channel);
  template <class Sink>
  void take_notifications(Sink&& sink) {
    if (conn_ == nullptr) return;
    if (PQconsumeInput(conn_) == 0) {
      close();
      return;
    }
    while (PGnotify* n = PQnotifies(conn_)) {
      sink(std::string_view(n->extra));
      PQfreemem(n);
    }
  }
  // Sleeps until the server sends something or the time is up.
  void wait_readable(std::chrono::milliseconds timeout);

 private:
  explicit Server(PGconn* conn) : conn_(conn) {}
  [[noreturn]] void fail(PGresult* r);
  PGconn* conn_;
  std::unordered_map<std::string, std::string> prepared_;  // SQL text -> statement name
};

// A transaction on a session; rolls back unless committed.  A transaction
// that keeps nothing that must survive a crash of the server (non-persistent
// messages, registrations of live connections) commits without waiting for
// the disk, as the embedded store does.
class Transaction {
 public:
  explicit Transaction(Server& server, bool durable = true);
  ~Transaction();
  void commit();

 private:
  Server& server_;
  bool open_ = false;
};

// The status of a failed statement from its SQLSTATE.
StoreStatus status_of_sqlstate(std::string_view sqlstate);

}  // namespace kxqm::pg
