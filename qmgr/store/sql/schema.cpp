// sql/schema.cpp: the tables of a store (see the header).
#include "store/sql/schema.h"

#include "store/sql/attributes.h"

namespace kxqm::sql {

std::string tables_sql(const ColumnTypes& t) {
  const std::string integer = t.integer;
  const std::string not_null = " NOT NULL";
  const std::string zero = " NOT NULL DEFAULT 0";
  auto table = [](const std::string& name, const std::string& columns) {
    return "CREATE TABLE " + name + "(" + columns + ");";
  };
  std::string sql;
  sql += table("meta", std::string("key ") + t.name + " PRIMARY KEY, value " + integer + not_null);
  sql += table("queue_manager",
               std::string("name ") + t.name + not_null +
                   column_definitions(kQmgrIntColumns, (integer + not_null).c_str()) +
                   column_definitions(kQmgrTextColumns, (std::string(t.text) + not_null).c_str()));
  // depth counts the messages available and put under units of work not
  // yet committed, less what the ledger says connections removed since.
  sql += table("queues",
               std::string("id ") + t.id + ", name " + t.name + " NOT NULL UNIQUE" + ", depth " +
                   integer + zero + ", dynamic_owner " + integer + zero + ", enqueued " + integer +
                   zero + ", dequeued " + integer + zero + ", high_depth " + integer + zero +
                   ", statistics_since " + integer + zero +
                   column_definitions(kQueueIntColumns, (integer + not_null).c_str()) +
                   column_definitions(kQueueTextColumns, (std::string(t.text) + not_null).c_str()));
  // Messages: seq is the arrival order and never handed out twice, so that
  // browse positions and the batch records of channels stay meaningful.
  // state 0 is available, 1 put under a unit of work not yet committed, 2
  // got under a unit of work not yet committed; owner is the connection
  // whose unit of work holds states 1 and 2.  rank orders the queue (see
  // messages.h).
  sql += table("messages", std::string("seq ") + t.seq + ", queue_id " + integer + not_null +
                               ", state " + integer + not_null + ", owner " + integer + ", rank " +
                               integer + not_null + ", priority " + integer + not_null +
                               ", persistent " + integer + not_null + ", msg_id " + t.bytes +
                               not_null + ", correl_id " + t.bytes + ", expires_at " + integer +
                               ", backout_count " + integer + zero + ", descriptor " + t.bytes +
                               not_null + ", data " + t.bytes + not_null);
  sql +=
      "CREATE INDEX messages_in_order ON messages(queue_id, rank, seq) WHERE state = 0;"
      "CREATE INDEX messages_by_correl_id ON messages(queue_id, correl_id, rank, seq)"
      " WHERE correl_id IS NOT NULL;"
      "CREATE INDEX messages_by_owner ON messages(owner) WHERE owner IS NOT NULL;"
      // Messages that expire, for discarding those that have.
      "CREATE INDEX messages_expiring ON messages(queue_id, expires_at)"
      " WHERE expires_at IS NOT NULL;";
  // What each connection removed from each queue since it connected, where
  // a store keeps that apart from the queue's row so that competing getters
  // never wait for each other on it: taken lowers the depth, got counts
  // the messages got (for statistics).  A connection's rows are added into
  // its queues' rows when it ends.
  sql += table("ledger", std::string("queue_id ") + integer + not_null + ", connection_id " +
                             integer + not_null + ", taken " + integer + zero + ", got " + integer +
                             zero + ", PRIMARY KEY(queue_id, connection_id)");
  if (*t.keyed) sql.insert(sql.size() - 1, t.keyed);
  sql += table("connections", std::string("id ") + t.id + ", pid " + integer + not_null +
                                  ", start_ticks " + integer + not_null + ", boot_id " + t.text +
                                  not_null + ", host " + t.text + not_null + ", appl_name " +
                                  t.text + not_null + ", started_ms " + integer + not_null);
  sql += table("open_handles", std::string("id ") + t.id + ", connection_id " + integer + not_null +
                                   ", queue_id " + integer + not_null + ", input " + integer +
                                   not_null + ", output " + integer + not_null + ", browse " +
                                   integer + not_null);
  sql +=
      "CREATE INDEX open_handles_by_queue ON open_handles(queue_id);"
      "CREATE INDEX open_handles_by_connection ON open_handles(connection_id);";
  sql += table("processes", std::string("id ") + t.id + ", name " + t.name + " NOT NULL UNIQUE" +
                                ", appl_type " + integer + not_null + ", appl_id " + t.text +
                                not_null + ", env_data " + t.text + not_null + ", user_data " +
                                t.text + not_null + ", description " + t.text + not_null);
  // The connection running each sending channel of this queue manager.
  sql += table("channel_owners",
               std::string("name ") + t.name + " PRIMARY KEY, connection_id " + integer + not_null);
  // For each channel that delivers here, the source sequence numbers of
  // the last batch it committed (state 0), and of the batch being
  // delivered in an open unit of work (state 1, owner set).
  sql += table("channel_batches", std::string("channel ") + t.name + not_null + ", source_seq " +
                                      integer + not_null + ", state " + integer + not_null +
                                      ", owner " + integer);
  sql +=
      "CREATE INDEX channel_batches_by_channel ON channel_batches(channel, state);"
      "CREATE INDEX channel_batches_by_owner ON channel_batches(owner) WHERE owner IS NOT NULL;";
  return sql;
}

void fill_new_store(Driver& db, const QmgrDefinition& qmgr) {
  static const std::string insert = qmgr_insert_sql();
  db.run("INSERT INTO meta(key, value) VALUES('schema_version', ?1)",
         Params().integer(kSchemaVersion));
  db.run("INSERT INTO meta(key, value) VALUES('durability_mark', 0)");
  Params p;
  p.name(qmgr.name);
  for (auto v : qmgr.ints) p.integer(v);
  for (const auto& t : qmgr.texts) p.text(t);
  db.run(insert, p);
}

int stored_schema_version(Driver& db) {
  try {
    Rows r = db.run("SELECT value FROM meta WHERE key = 'schema_version'");
    return r.next() ? static_cast<int>(r.integer(0)) : 0;
  } catch (const Failure& f) {
    if (f.status == StoreStatus::kConnectionBroken) throw;
    return 0;
  }
}

std::string version_problem(int found) {
  if (found == kSchemaVersion) return {};
  if (found == 0) return "it holds no queue manager";
  return "its queue manager was made by another version of the queue manager (store layout " +
         std::to_string(found) + ", this version reads layout " + std::to_string(kSchemaVersion) +
         "); empty it with the version that made it, then delete it and create it again";
}

}  // namespace kxqm::sql
