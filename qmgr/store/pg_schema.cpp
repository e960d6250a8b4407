// pg_schema.cpp: creates, checks and drops the schema of a PostgreSQL store.
#include "store/pg_schema.h"

#include "store/schema_sql.h"

namespace kxqm::pg {

namespace {

// The tables, created inside the new schema (it is the search path).
const std::string& tables() {
  static const std::string sql = sql::tables_sql({
                                     "bigint",
                                     "text",
                                     "bytea",
                                     "bytea",
                                     "bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY",
                                     "bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY",
                                     "",
                                 }) +
                                 // Message data is rarely compressible and always read whole.
                                 "ALTER TABLE messages ALTER COLUMN data SET STORAGE EXTERNAL;";
  return sql;
}

}  // namespace

void create_schema(Server& server, const std::string& schema, const QmgrDefinition& qmgr) {
  const std::string quoted = server.quote(schema);
  sql::Transaction tx(server, sql::TxKind::kWrite);
  server.exec("CREATE SCHEMA " + quoted);
  server.run("SELECT set_config('search_path', $1, true)", sql::Params().name(quoted));
  server.exec(tables());
  sql::fill_new_store(server, qmgr);
  tx.commit();
}

bool use_schema(Server& server, const std::string& schema, std::int64_t* schema_oid) {
  const std::string quoted = server.quote(schema);
  sql::Rows r = server.run(
      "SELECT set_config('search_path', $1, false),"
      " (SELECT oid::bigint FROM pg_namespace WHERE nspname = $2)",
      sql::Params().name(quoted).name(schema));
  if (!r.next() || r.is_null(1)) return false;
  *schema_oid = r.integer(1);
  return true;
}

void drop_schema(Server& server, const std::string& schema) {
  server.exec("DROP SCHEMA " + server.quote(schema) + " CASCADE");
}

}  // namespace kxqm::pg
