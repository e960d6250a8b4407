// pg_schema.cpp: creates, checks and drops the schema of a PostgreSQL store.
#include "store/pg_schema.h"

#include "store/attribute_sql.h"

namespace kxqm::pg {

namespace {

// The tables, created inside the new schema (it is the search path).
std::string tables_sql() {
  // Messages: seq is the arrival order and never reused.  state 0 is
  // available, 1 put under a unit of work not yet committed, 2 got under a
  // unit of work not yet committed; owner is the connection whose unit of
  // work holds states 1 and 2.
  return "CREATE TABLE meta(key text PRIMARY KEY, value bigint NOT NULL);"
         "CREATE TABLE queue_manager(name text NOT NULL" +
         column_definitions(kQmgrIntColumns, "bigint NOT NULL") +
         column_definitions(kQmgrTextColumns, "bytea NOT NULL") +
         ");"
         "CREATE TABLE queues(id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,"
         " name text NOT NULL UNIQUE, depth bigint NOT NULL DEFAULT 0,"
         " dynamic_owner bigint NOT NULL DEFAULT 0, enqueued bigint NOT NULL DEFAULT 0,"
         " dequeued bigint NOT NULL DEFAULT 0, high_depth bigint NOT NULL DEFAULT 0,"
         " statistics_since bigint NOT NULL DEFAULT 0" +
         column_definitions(kQueueIntColumns, "bigint NOT NULL") +
         column_definitions(kQueueTextColumns, "bytea NOT NULL") +
         ");"
         "CREATE TABLE messages(seq bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,"
         " queue_id bigint NOT NULL, state bigint NOT NULL, owner bigint,"
         " priority bigint NOT NULL, persistent bigint NOT NULL,"
         " msg_id bytea NOT NULL, correl_id bytea, expires_at bigint,"
         " backout_count bigint NOT NULL DEFAULT 0,"
         " descriptor bytea NOT NULL, data bytea NOT NULL);"
         // Message data is rarely compressible and always read whole.
         "ALTER TABLE messages ALTER COLUMN data SET STORAGE EXTERNAL;"
         "CREATE INDEX messages_by_priority ON messages(queue_id, priority DESC, seq) WHERE state "
         "= 0;"
         "CREATE INDEX messages_by_arrival ON messages(queue_id, seq) WHERE state = 0;"
         "CREATE INDEX messages_by_msg_id ON messages(queue_id, msg_id);"
         "CREATE INDEX messages_by_correl_id ON messages(queue_id, correl_id)"
         " WHERE correl_id IS NOT NULL;"
         "CREATE INDEX messages_by_owner ON messages(owner) WHERE owner IS NOT NULL;"
         "CREATE INDEX messages_expiring ON messages(queue_id, expires_at)"
         " WHERE state = 0 AND expires_at IS NOT NULL;"
         "CREATE TABLE connections(id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,"
         " pid bigint NOT NULL, start_ticks bigint NOT NULL, boot_id bytea NOT NULL,"
         " host bytea NOT NULL, appl_name bytea NOT NULL, started_ms bigint NOT NULL);"
         "CREATE TABLE open_handles(id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,"
         " connection_id bigint NOT NULL, queue_id bigint NOT NULL, input bigint NOT NULL,"
         " output bigint NOT NULL, browse bigint NOT NULL);"
         "CREATE INDEX open_handles_by_queue ON open_handles(queue_id);"
         "CREATE INDEX open_handles_by_connection ON open_handles(connection_id);"
         "CREATE TABLE processes(id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,"
         " name text NOT NULL UNIQUE, appl_type bigint NOT NULL, appl_id bytea NOT NULL,"
         " env_data bytea NOT NULL, user_data bytea NOT NULL, description bytea NOT NULL);"
         "CREATE TABLE channel_owners(name text PRIMARY KEY, connection_id bigint NOT NULL);"
         "CREATE TABLE channel_batches(channel text NOT NULL, source_seq bigint NOT NULL,"
         " state bigint NOT NULL, owner bigint);"
         "CREATE INDEX channel_batches_by_channel ON channel_batches(channel, state);"
         "CREATE INDEX channel_batches_by_owner ON channel_batches(owner) WHERE owner IS NOT NULL;";
}

}  // namespace

void create_schema(Server& server, const std::string& schema, const QmgrDefinition& qmgr) {
  const std::string quoted = server.quote(schema);
  static const std::string insert = qmgr_insert_sql();
  sql::Transaction tx(server, sql::TxKind::kWrite);
  server.exec("CREATE SCHEMA " + quoted);
  server.run("SELECT set_config('search_path', $1, true)", sql::Params().name(quoted));
  server.exec(tables_sql());
  server.run("INSERT INTO meta(key, value) VALUES('schema_version', $1)",
             sql::Params().integer(kSchemaVersion));
  sql::Params p;
  p.name(qmgr.name);
  for (auto v : qmgr.ints) p.integer(v);
  for (const auto& t : qmgr.texts) p.text(t);
  server.run(insert, p);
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

bool schema_matches(Server& server) {
  try {
    sql::Rows r = server.run("SELECT value FROM meta WHERE key = 'schema_version'");
    return r.next() && r.integer(0) == kSchemaVersion;
  } catch (const sql::Failure& e) {
    if (e.status == StoreStatus::kConnectionBroken) throw;
    return false;
  }
}

void drop_schema(Server& server, const std::string& schema) {
  server.exec("DROP SCHEMA " + server.quote(schema) + " CASCADE");
}

}  // namespace kxqm::pg
