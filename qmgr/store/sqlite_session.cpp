// sqlite_session.cpp: connections, definitions and open handles in SQLite.
#include "store/sqlite_session.h"

#include <chrono>
#include <string>

#include "store/attribute_sql.h"
#include "store/sqlite_schema.h"

namespace kxqm::sqlite {

namespace {

std::int64_t now_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

const std::string& queue_by_id_sql() {
  static const std::string sql = queue_select_sql() + " WHERE q.id = ?1";
  return sql;
}
const std::string& queue_by_name_sql() {
  static const std::string sql = queue_select_sql() + " WHERE q.name = ?1";
  return sql;
}
const std::string& all_queues_sql() {
  static const std::string sql = queue_select_sql() + " ORDER BY q.name";
  return sql;
}
const std::string& queue_insert() {
  static const std::string sql = queue_insert_sql('?');
  return sql;
}

}  // namespace

SqliteSession::SqliteSession(std::unique_ptr<Database> db, std::shared_ptr<WakeBoard> board)
    : db_(std::move(db)), board_(std::move(board)) {}

StoreStatus SqliteSession::register_connection(const ProcessIdentity& process,
                                               std::string_view appl_name,
                                               std::int64_t* connection_id) {
  return guarded([&] {
    db_->set_full_sync(false);
    auto st = db_->statement(
        "INSERT INTO connections(pid, start_ticks, boot_id, host, appl_name, started_ms)"
        " VALUES(?1, ?2, ?3, ?4, ?5, ?6)");
    st->bind(1, process.pid).bind(2, process.start_ticks).bind_text(3, process.boot_id);
    st->bind_text(4, process.host).bind_text(5, appl_name).bind(6, now_ms()).run();
    *connection_id = sqlite3_last_insert_rowid(db_->handle());
    return StoreStatus::kOk;
  });
}

StoreStatus SqliteSession::end_connection(std::int64_t connection_id) {
  return guarded([&] {
    db_->set_full_sync(false);
    Transaction tx(*db_, Transaction::kWrite);
    drop_connection_rows(connection_id);
    tx.commit();
    return StoreStatus::kOk;
  });
}

int SqliteSession::drop_connection_rows(std::int64_t connection_id) {
  // Temporary dynamic queues end with the connection that made them.
  db_->statement(
         "DELETE FROM messages WHERE queue_id IN (SELECT id FROM queues WHERE dynamic_owner = ?1)")
      ->bind(1, connection_id)
      .run();
  db_->statement(
         "DELETE FROM open_handles WHERE queue_id IN"
         " (SELECT id FROM queues WHERE dynamic_owner = ?1)")
      ->bind(1, connection_id)
      .run();
  db_->statement("DELETE FROM queues WHERE dynamic_owner = ?1")->bind(1, connection_id).run();
  db_->statement("DELETE FROM open_handles WHERE connection_id = ?1")->bind(1, connection_id).run();
  db_->statement("DELETE FROM channel_owners WHERE connection_id = ?1")
      ->bind(1, connection_id)
      .run();
  db_->statement("DELETE FROM connections WHERE id = ?1")->bind(1, connection_id).run();
  return static_cast<int>(db_->changes());
}

StoreStatus SqliteSession::recover_abandoned(const LivenessCheck& is_alive, int* recovered) {
  *recovered = 0;
  return guarded([&] {
    std::vector<std::int64_t> dead;
    {
      auto st = db_->statement("SELECT id, pid, start_ticks, boot_id, host FROM connections");
      while (st->step()) {
        ProcessIdentity p{st->column_int(1), st->column_int(2), st->column_text(3),
                          st->column_text(4)};
        if (!is_alive(p)) dead.push_back(st->column_int(0));
      }
    }
    if (dead.empty()) return StoreStatus::kOk;
    std::vector<std::int64_t> restored;
    db_->set_full_sync(false);
    Transaction tx(*db_, Transaction::kWrite);
    for (std::int64_t id : dead) {
      backout_rows(id, &restored);
      *recovered += drop_connection_rows(id);
    }
    tx.commit();
    announce(restored);
    return StoreStatus::kOk;
  });
}

StoreStatus SqliteSession::list_connections(std::vector<ConnectionInfo>* out) {
  out->clear();
  return guarded([&] {
    auto st = db_->statement(
        "SELECT id, pid, start_ticks, boot_id, host, appl_name, started_ms FROM connections"
        " ORDER BY id");
    while (st->step()) {
      ConnectionInfo c;
      c.id = st->column_int(0);
      c.process = {st->column_int(1), st->column_int(2), st->column_text(3), st->column_text(4)};
      c.appl_name = st->column_text(5);
      c.started_ms = st->column_int(6);
      out->push_back(std::move(c));
    }
    return StoreStatus::kOk;
  });
}

StoreStatus SqliteSession::read_qmgr(QmgrDefinition* out) {
  static const std::string sql = [] {
    std::string s = "SELECT name";
    for (const char* c : kQmgrIntColumns) s += std::string(", ") + c;
    for (const char* c : kQmgrTextColumns) s += std::string(", ") + c;
    return s + " FROM queue_manager";
  }();
  return guarded([&] {
    auto st = db_->statement(sql.c_str());
    if (!st->step()) return StoreStatus::kDamaged;
    out->name = st->column_text(0);
    int col = 1;
    for (auto& v : out->ints) v = static_cast<std::int32_t>(st->column_int(col++));
    for (auto& t : out->texts) t = st->column_text(col++);
    return StoreStatus::kOk;
  });
}

void SqliteSession::read_queues(const char* sql, std::vector<QueueDefinition>* out,
                                const std::function<void(Statement&)>& bind) {
  auto st = db_->statement(sql);
  bind(*st);
  while (st->step()) {
    QueueDefinition q;
    q.id = st->column_int(0);
    q.name = st->column_text(1);
    q.current_depth = static_cast<std::int32_t>(st->column_int(2));
    q.dynamic_owner = st->column_int(3);
    int col = 4;
    for (auto& v : q.ints) v = static_cast<std::int32_t>(st->column_int(col++));
    for (auto& t : q.texts) t = st->column_text(col++);
    q.open_input_count = static_cast<std::int32_t>(st->column_int(col++));
    q.open_output_count = static_cast<std::int32_t>(st->column_int(col++));
    out->push_back(std::move(q));
  }
}

StoreStatus SqliteSession::find_queue(std::string_view name, QueueDefinition* out) {
  return guarded([&] {
    std::vector<QueueDefinition> found;
    read_queues(queue_by_name_sql().c_str(), &found, [&](Statement& s) { s.bind_text(1, name); });
    if (found.empty()) return StoreStatus::kNotFound;
    *out = std::move(found.front());
    return StoreStatus::kOk;
  });
}

StoreStatus SqliteSession::read_queue(std::int64_t queue_id, QueueDefinition* out) {
  return guarded([&] {
    std::vector<QueueDefinition> found;
    read_queues(queue_by_id_sql().c_str(), &found, [&](Statement& s) { s.bind(1, queue_id); });
    if (found.empty()) return StoreStatus::kNotFound;
    *out = std::move(found.front());
    return StoreStatus::kOk;
  });
}

StoreStatus SqliteSession::list_queues(std::vector<QueueDefinition>* out) {
  out->clear();
  return guarded([&] {
    Transaction tx(*db_, Transaction::kRead);
    read_queues(all_queues_sql().c_str(), out, [](Statement&) {});
    auto st = db_->statement(
        "SELECT queue_id, count(*) FROM messages WHERE owner IS NOT NULL GROUP BY queue_id");
    while (st->step()) {
      for (auto& q : *out)
        if (q.id == st->column_int(0))
          q.uncommitted_count = static_cast<std::int32_t>(st->column_int(1));
    }
    return StoreStatus::kOk;
  });
}

StoreStatus SqliteSession::create_queue(QueueDefinition* definition) {
  return guarded([&] {
    db_->set_full_sync(true);
    Transaction tx(*db_, Transaction::kWrite);
    {
      auto st = db_->statement("SELECT 1 FROM queues WHERE name = ?1");
      if (st->bind_text(1, definition->name).step()) return StoreStatus::kAlreadyExists;
    }
    {
      auto st = db_->statement(queue_insert().c_str());
      st->bind_text(1, definition->name).bind(2, definition->dynamic_owner);
      int i = 3;
      for (auto v : definition->ints) st->bind(i++, v);
      for (const auto& t : definition->texts) st->bind_text(i++, t);
      st->run();
    }
    definition->id = sqlite3_last_insert_rowid(db_->handle());
    tx.commit();
    return StoreStatus::kOk;
  });
}

StoreStatus SqliteSession::change_queue(std::int64_t queue_id, std::span<const QueueIntChange> ints,
                                        std::span<const QueueTextChange> texts) {
  static const auto int_updates = column_update_sql(kQueueIntColumns, '?');
  static const auto text_updates = column_update_sql(kQueueTextColumns, '?');
  bool wakes = false;
  StoreStatus status = guarded([&] {
    db_->set_full_sync(true);
    Transaction tx(*db_, Transaction::kWrite);
    {
      auto st = db_->statement("SELECT 1 FROM queues WHERE id = ?1");
      if (!st->bind(1, queue_id).step()) return StoreStatus::kNotFound;
    }
    for (const auto& c : ints) {
      auto i = static_cast<std::size_t>(c.attribute);
      db_->statement(int_updates[i].c_str())->bind(1, c.value).bind(2, queue_id).run();
      // Waiting getters look again when gets become allowed.
      if (c.attribute == QueueInt::kInhibitGet) wakes = true;
    }
    for (const auto& c : texts) {
      auto i = static_cast<std::size_t>(c.attribute);
      db_->statement(text_updates[i].c_str())->bind_text(1, c.value).bind(2, queue_id).run();
    }
    tx.commit();
    return StoreStatus::kOk;
  });
  if (status == StoreStatus::kOk && wakes) announce({queue_id});
  return status;
}

StoreStatus SqliteSession::delete_queue(std::int64_t queue_id, bool purge,
                                        std::int64_t except_owner) {
  return guarded([&] {
    db_->set_full_sync(true);
    Transaction tx(*db_, Transaction::kWrite);
    {
      auto st = db_->statement("SELECT 1 FROM queues WHERE id = ?1");
      if (!st->bind(1, queue_id).step()) return StoreStatus::kNotFound;
    }
    if (except_owner != kAnyOwner) {
      auto st = db_->statement(
          "SELECT count(*) FROM open_handles WHERE queue_id = ?1 AND connection_id <> ?2");
      st->bind(1, queue_id).bind(2, except_owner).step();
      if (st->column_int(0) > 0) return StoreStatus::kInUse;
    }
    if (except_owner != kAnyOwner) {
      auto st = db_->statement(
          "SELECT count(*), coalesce(sum(state <> 0 AND owner <> ?2), 0)"
          " FROM messages WHERE queue_id = ?1");
      st->bind(1, queue_id).bind(2, except_owner).step();
      if (st->column_int(1) > 0) return StoreStatus::kInUse;
      if (st->column_int(0) > 0 && !purge) return StoreStatus::kNotEmpty;
    }
    db_->statement("DELETE FROM messages WHERE queue_id = ?1")->bind(1, queue_id).run();
    db_->statement("DELETE FROM open_handles WHERE queue_id = ?1")->bind(1, queue_id).run();
    db_->statement("DELETE FROM queues WHERE id = ?1")->bind(1, queue_id).run();
    tx.commit();
    return StoreStatus::kOk;
  });
}

StoreStatus SqliteSession::clear_queue(std::int64_t queue_id, int* removed,
                                       const ClearProgress& progress) {
  *removed = 0;
  return guarded([&] {
    db_->set_full_sync(true);
    Transaction tx(*db_, Transaction::kWrite);
    {
      auto st = db_->statement("SELECT 1 FROM queues WHERE id = ?1");
      if (!st->bind(1, queue_id).step()) return StoreStatus::kNotFound;
    }
    {
      auto st = db_->statement(
          "SELECT (SELECT count(*) FROM open_handles WHERE queue_id = ?1 AND (input > 0 OR output "
          "<> 0)),"
          " (SELECT count(*) FROM messages WHERE queue_id = ?1 AND state <> 0)");
      st->bind(1, queue_id).step();
      if (st->column_int(0) > 0 || st->column_int(1) > 0) return StoreStatus::kInUse;
    }
    std::int64_t total = 0;
    {
      auto st = db_->statement("SELECT count(*) FROM messages WHERE queue_id = ?1 AND state = 0");
      st->bind(1, queue_id).step();
      total = st->column_int(0);
    }
    std::int64_t gone = 0;
    for (;;) {
      db_->statement(
             "DELETE FROM messages WHERE seq IN (SELECT seq FROM messages"
             " WHERE queue_id = ?1 AND state = 0 ORDER BY seq LIMIT ?2)")
          ->bind(1, queue_id)
          .bind(2, kClearBatch)
          .run();
      const std::int64_t batch = db_->changes();
      gone += batch;
      if (batch == 0) break;
      if (progress) progress(gone, total);
      if (batch < kClearBatch) break;
    }
    db_->statement("UPDATE queues SET depth = 0 WHERE id = ?1")->bind(1, queue_id).run();
    tx.commit();
    *removed = static_cast<int>(gone);
    return StoreStatus::kOk;
  });
}

StoreStatus SqliteSession::open_queue(std::int64_t connection_id, std::int64_t queue_id,
                                      const OpenIntent& intent, std::int64_t* open_id) {
  return guarded([&] {
    db_->set_full_sync(false);
    Transaction tx(*db_, Transaction::kWrite);
    {
      auto st = db_->statement("SELECT 1 FROM queues WHERE id = ?1");
      if (!st->bind(1, queue_id).step()) return StoreStatus::kNotFound;
    }
    if (intent.input > 0) {
      auto st = db_->statement(
          "SELECT count(*), coalesce(max(input), 0) FROM open_handles"
          " WHERE queue_id = ?1 AND input > 0");
      st->bind(1, queue_id).step();
      bool exclusive_held = st->column_int(1) >= 2;
      bool any_held = st->column_int(0) > 0;
      if (exclusive_held || (intent.input >= 2 && any_held)) return StoreStatus::kInUse;
    }
    auto st = db_->statement(
        "INSERT INTO open_handles(connection_id, queue_id, input, output, browse)"
        " VALUES(?1, ?2, ?3, ?4, ?5)");
    st->bind(1, connection_id).bind(2, queue_id).bind(3, intent.input);
    st->bind(4, intent.output ? 1 : 0).bind(5, intent.browse ? 1 : 0).run();
    *open_id = sqlite3_last_insert_rowid(db_->handle());
    tx.commit();
    return StoreStatus::kOk;
  });
}

StoreStatus SqliteSession::close_queue(std::int64_t open_id) {
  return guarded([&] {
    db_->set_full_sync(false);
    db_->statement("DELETE FROM open_handles WHERE id = ?1")->bind(1, open_id).run();
    return StoreStatus::kOk;
  });
}

}  // namespace kxqm::sqlite
