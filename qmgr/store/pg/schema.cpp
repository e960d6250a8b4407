// pg/schema.cpp: creates, checks and drops the schema of a PostgreSQL store.
#include "store/pg/schema.h"

#include "store/sql/schema.h"

namespace kxqm::pg {

namespace {

// Who waits for a queue's messages: the counter that puts read on the
// queue's row, and the sessions behind it.
std::string waiter_tables() {
  return "ALTER TABLE queues ADD COLUMN IF NOT EXISTS waiters bigint NOT NULL DEFAULT 0;"
         "CREATE TABLE IF NOT EXISTS listeners(queue_id bigint NOT NULL, pid integer NOT NULL,"
         " PRIMARY KEY(queue_id, pid));";
}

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
                                 "ALTER TABLE messages ALTER COLUMN data SET STORAGE EXTERNAL;" +
                                 waiter_tables();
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

void upgrade_schema(Server& server) {
  // Asked first, so that opening a current store takes no table lock.
  sql::Rows r = server.run(
      "SELECT count(*) FROM pg_attribute WHERE attrelid = 'queues'::regclass"
      " AND attname = 'waiters' AND NOT attisdropped");
  if (r.next() && r.integer(0) > 0) return;
  sql::Transaction tx(server, sql::TxKind::kWrite);
  server.exec(waiter_tables());
  tx.commit();
}

void drop_schema(Server& server, const std::string& schema) {
  server.exec("DROP SCHEMA " + server.quote(schema) + " CASCADE");
}

}  // namespace kxqm::pg
