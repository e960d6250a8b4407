// sqlite_schema.cpp: creates and checks the tables of a SQLite store.
#include "store/sqlite_schema.h"

#include <string>

#include "store/attribute_sql.h"

namespace kxqm::sqlite {

void create_schema(Database& db, const QmgrDefinition& qmgr) {
  // Messages: seq is the arrival order and never reused, so that browse
  // positions stay meaningful.  state 0 is available, 1 put under a unit of
  // work not yet committed, 2 got under a unit of work not yet committed;
  // owner is the connection whose unit of work holds states 1 and 2.
  std::string sql =
      "CREATE TABLE meta(key TEXT PRIMARY KEY, value INTEGER NOT NULL);"
      "CREATE TABLE queue_manager(name TEXT NOT NULL" +
      column_definitions(kQmgrIntColumns, "INTEGER NOT NULL") +
      column_definitions(kQmgrTextColumns, "TEXT NOT NULL") +
      ");"
      "CREATE TABLE queues(id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL UNIQUE,"
      " depth INTEGER NOT NULL DEFAULT 0, dynamic_owner INTEGER NOT NULL DEFAULT 0,"
      " enqueued INTEGER NOT NULL DEFAULT 0, dequeued INTEGER NOT NULL DEFAULT 0,"
      " high_depth INTEGER NOT NULL DEFAULT 0, statistics_since INTEGER NOT NULL DEFAULT 0" +
      column_definitions(kQueueIntColumns, "INTEGER NOT NULL") +
      column_definitions(kQueueTextColumns, "TEXT NOT NULL") +
      ");"
      "CREATE TABLE messages(seq INTEGER PRIMARY KEY AUTOINCREMENT,"
      " queue_id INTEGER NOT NULL, state INTEGER NOT NULL, owner INTEGER,"
      " priority INTEGER NOT NULL, persistent INTEGER NOT NULL,"
      " msg_id BLOB NOT NULL, correl_id BLOB, expires_at INTEGER,"
      " backout_count INTEGER NOT NULL DEFAULT 0,"
      " descriptor BLOB NOT NULL, data BLOB NOT NULL);"
      "CREATE INDEX messages_by_priority ON messages(queue_id, priority DESC, seq) WHERE state = 0;"
      "CREATE INDEX messages_by_arrival ON messages(queue_id, seq) WHERE state = 0;"
      "CREATE INDEX messages_by_msg_id ON messages(queue_id, msg_id);"
      "CREATE INDEX messages_by_correl_id ON messages(queue_id, correl_id)"
      " WHERE correl_id IS NOT NULL;"
      "CREATE INDEX messages_by_owner ON messages(owner) WHERE owner IS NOT NULL;"
      "CREATE TABLE connections(id INTEGER PRIMARY KEY AUTOINCREMENT, pid INTEGER NOT NULL,"
      " start_ticks INTEGER NOT NULL, boot_id TEXT NOT NULL, host TEXT NOT NULL,"
      " appl_name TEXT NOT NULL,"
      " started_ms INTEGER NOT NULL);"
      "CREATE TABLE open_handles(id INTEGER PRIMARY KEY AUTOINCREMENT,"
      " connection_id INTEGER NOT NULL, queue_id INTEGER NOT NULL, input INTEGER NOT NULL,"
      " output INTEGER NOT NULL, browse INTEGER NOT NULL);"
      "CREATE INDEX open_handles_by_queue ON open_handles(queue_id);"
      "CREATE INDEX open_handles_by_connection ON open_handles(connection_id);"
      "CREATE TABLE processes(id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL UNIQUE,"
      " appl_type INTEGER NOT NULL, appl_id TEXT NOT NULL, env_data TEXT NOT NULL,"
      " user_data TEXT NOT NULL, description TEXT NOT NULL);"
      // The connection running each sending channel of this queue manager.
      "CREATE TABLE channel_owners(name TEXT PRIMARY KEY, connection_id INTEGER NOT NULL);"
      // For each channel that delivers here, the source sequence numbers of
      // the last batch it committed (state 0), and of the batch being
      // delivered in an open unit of work (state 1, owner set).
      "CREATE TABLE channel_batches(channel TEXT NOT NULL, source_seq INTEGER NOT NULL,"
      " state INTEGER NOT NULL, owner INTEGER);"
      "CREATE INDEX channel_batches_by_channel ON channel_batches(channel, state);"
      "CREATE INDEX channel_batches_by_owner ON channel_batches(owner) WHERE owner IS NOT NULL;";

  static const std::string insert = qmgr_insert_sql();
  sql::Transaction tx(db, sql::TxKind::kWrite);
  db.exec(sql.c_str());
  db.run("INSERT INTO meta(key, value) VALUES('schema_version', ?1)",
         sql::Params().integer(kSchemaVersion));
  db.exec("INSERT INTO meta(key, value) VALUES('durability_mark', 0)");
  sql::Params p;
  p.name(qmgr.name);
  for (auto v : qmgr.ints) p.integer(v);
  for (const auto& t : qmgr.texts) p.text(t);
  db.run(insert, p);
  tx.commit();
}

bool schema_matches(Database& db) {
  try {
    sql::Rows r = db.run("SELECT value FROM meta WHERE key = 'schema_version'");
    return r.next() && r.integer(0) == kSchemaVersion;
  } catch (const sql::Failure&) {
    return false;
  }
}

}  // namespace kxqm::sqlite
