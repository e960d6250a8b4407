// server_sql.h: SQL straight on a queue manager's schema of the PostgreSQL
// test server, past the queue manager, for tests that set up or look into
// a store as no program of the queue manager would.
//
// A build without PostgreSQL support has no client library to do it with
// (server_sql_absent.cpp): there the PostgreSQL runs of the tests are
// skipped before they get here, and any statement fails.
#pragma once

#include <string>

struct pg_conn;  // the client library's session

namespace kxqm::test {

class ServerSql {
 public:
  // One session on the database at url, its search path set to schema
  // unless that is "".
  explicit ServerSql(const std::string& url, const std::string& schema = "");
  ~ServerSql();
  ServerSql(const ServerSql&) = delete;
  ServerSql& operator=(const ServerSql&) = delete;

  // Whether the session was opened.
  bool ok() const;
  // Runs statements; the first column of the first row, "" when none, or
  // "error: ..." when they fail.
  std::string run(const std::string& sql);
  // identifier quoted for SQL text, or "" when it cannot be.
  std::string quote(const std::string& identifier);

 private:
  pg_conn* conn_ = nullptr;
};

}  // namespace kxqm::test
