// server_sql.cpp: SQL straight on the test server, through libpq (see the
// header).
#include "server_sql.h"

#include <libpq-fe.h>

namespace kxqm::test {

ServerSql::ServerSql(const std::string& url, const std::string& schema)
    : conn_(PQconnectdb(url.c_str())) {
  // The initialiser has already set conn_, which both quote() and run() need. Quoting makes the
  // schema one identifier, so capitals and special characters in it survive.
  if (!schema.empty() && ok()) run("SET search_path TO " + quote(schema));
}

ServerSql::~ServerSql() {
  // PQfinish also frees the object of a session that failed to open, so ok() is not asked first.
  PQfinish(conn_);
}

bool ServerSql::ok() const {
  return PQstatus(conn_) == CONNECTION_OK;
}

std::string ServerSql::run(const std::string& sql) {
  if (!ok()) return "error: " + std::string(PQerrorMessage(conn_));
  PGresult* r = PQexec(conn_, sql.c_str());
  // The value is copied out before PQclear frees the result it points into. A command without
  // rows, such as an UPDATE, leaves "".
  std::string out =
      PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) > 0 ? PQgetvalue(r, 0, 0) : "";
  if (PQresultStatus(r) != PGRES_TUPLES_OK && PQresultStatus(r) != PGRES_COMMAND_OK)
    out = "error: " + std::string(PQresultErrorMessage(r));
  PQclear(r);
  return out;
}

std::string ServerSql::quote(const std::string& identifier) {
  char* quoted = PQescapeIdentifier(conn_, identifier.data(), identifier.size());
  if (quoted == nullptr) return {};
  std::string out(quoted);
  // libpq allocated this text, so libpq has to free it.
  PQfreemem(quoted);
  return out;
}

}  // namespace kxqm::test
