// pg/db.h: a thin, careful layer over libpq for the PostgreSQL store.
//
// Server owns one database session and is the sql::Driver of a PostgreSQL
// store's session: run() prepares each statement once per session (its
// ?N marks read as $N) and sends every value as a bound parameter in
// binary form (the statement's text is always a constant of the program);
// results come back in binary form too.  Failures travel as sql::Failure.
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

#include "store/sql/driver.h"
#include "store/store.h"

namespace kxqm::pg {

// The status of a failed statement from its SQLSTATE.
StoreStatus status_of_sqlstate(std::string_view sqlstate);

class Server : public sql::Driver {
 public:
  // Connects with a URL that carries no password (libpq finds it in its
  // password file or environment).  On failure returns null with
  // kConnectionBroken (no server there, or it refused us) and a one-line
  // reason in *error, which never contains a password.
  static std::unique_ptr<Server> connect(const std::string& url, StoreStatus* status,
                                         std::string* error);
  ~Server() override;
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  using sql::Driver::run;
  sql::Rows run(const char* sql, const sql::Params& params) override;
  std::int64_t insert(const char* sql, const sql::Params& params) override;
  void begin(sql::TxKind kind, sql::Durability durability) override;
  void commit() override;
  void rollback() noexcept override;
  bool locks_rows() const override { return true; }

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

 protected:
  bool step(void* handle, int* row) override;
  bool is_null(void* handle, int row, int col) override;
  std::int64_t integer(void* handle, int row, int col) override;
  std::span<const std::uint8_t> bytes(void* handle, int row, int col) override;
  std::int64_t changed(void* handle) override;
  void finish(void* handle) noexcept override;

 private:
  explicit Server(PGconn* conn) : conn_(conn) {}
  [[noreturn]] void fail(PGresult* r);
  // Runs the statement prepared from the text made of sql by prepare_text
  // (the first time sql is seen).
  PGresult* execute(const char* sql, const sql::Params& params,
                    std::string (*prepare_text)(std::string_view));
  PGconn* conn_;
  // Statements prepared in this session, by the address of their text:
  // the number in their name (k1, k2, ...).
  std::unordered_map<const char*, int> prepared_;
  // The values of the statement being sent, in libpq's form.
  unsigned types_[sql::Params::kCapacity];
  const char* values_[sql::Params::kCapacity];
  int lengths_[sql::Params::kCapacity];
  int formats_[sql::Params::kCapacity];
  char integers_[sql::Params::kCapacity][8];  // in network order
};

}  // namespace kxqm::pg
