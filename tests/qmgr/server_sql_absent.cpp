// server_sql_absent.cpp: ServerSql in a build without PostgreSQL support,
// which has no server to reach (see the header).
#include "server_sql.h"

namespace kxqm::test {

ServerSql::ServerSql(const std::string&, const std::string&) {}

ServerSql::~ServerSql() = default;

bool ServerSql::ok() const {
  return false;
}

std::string ServerSql::run(const std::string&) {
  return "error: this build has no PostgreSQL support";
}

std::string ServerSql::quote(const std::string&) {
  return {};
}

}  // namespace kxqm::test
