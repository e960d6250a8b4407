// sqlite_objects.cpp: process definitions, the queue manager's attributes,
// the switches of depth events and triggers, and queue statistics in the
// SQLite store.
#include <string>

#include "store/attribute_sql.h"
#include "store/sqlite_schema.h"
#include "store/sqlite_session.h"

namespace kxqm::sqlite {

namespace {

// Runs each operation's SQL inside guarded and answers with a StoreStatus. Work that must read and
// write as one step does so in one write transaction, which takes effect only at tx.commit(). The
// sync mode is set before a transaction starts because SQLite does not change it inside one: full
// for definitions, not for flags and counters. Replacing or deleting a process is a single
// statement, judged by the number of rows it changed.
constexpr const char* kProcessColumns =
    "SELECT id, name, appl_type, appl_id, env_data, user_data, description FROM processes";

// Reads by position, so the order here must stay that of kProcessColumns, and st must stand on a
// row.
ProcessDefinition process_from(Statement& st) {
  ProcessDefinition p;
  p.id = st.column_int(0);
  p.name = st.column_text(1);
  p.appl_type = static_cast<std::int32_t>(st.column_int(2));
  p.appl_id = st.column_text(3);
  p.env_data = st.column_text(4);
  p.user_data = st.column_text(5);
  p.description = st.column_text(6);
  return p;
}

const FlagUpdates& flag_updates() {
  static const FlagUpdates updates = flag_update_sql('?');
  return updates;
}

}  // namespace

StoreStatus SqliteSession::switch_off_if_on(std::int64_t queue_id, QueueInt flag,
                                            std::span<const QueueInt> turn_on, bool* switched) {
  *switched = false;
  return guarded([&] {
    db_->set_full_sync(false);
    Transaction tx(*db_, Transaction::kWrite);
    const FlagUpdates& u = flag_updates();
    db_->statement(u.off_if_on[static_cast<std::size_t>(flag)].c_str())->bind(1, queue_id).run();
    // No changed row means the flag was not on, for instance because another caller switched it
    // first; that is kOk with *switched still false, and turn_on is left alone.
    if (db_->changes() == 0) return StoreStatus::kOk;
    for (QueueInt a : turn_on)
      db_->statement(u.on[static_cast<std::size_t>(a)].c_str())->bind(1, queue_id).run();
    // *switched is set only after the commit, so a caller is not told of a switch that failed to
    // commit.
    tx.commit();
    *switched = true;
    return StoreStatus::kOk;
  });
}

StoreStatus SqliteSession::reset_statistics(std::int64_t queue_id, std::int64_t now_ms,
                                            QueueStatistics* out) {
  return guarded([&] {
    db_->set_full_sync(false);
    // Reading and resetting under one write lock keeps another process's put or get from falling
    // between the two and being counted in neither period.
    Transaction tx(*db_, Transaction::kWrite);
    {
      auto st = db_->statement(
          "SELECT statistics_since, high_depth, enqueued, dequeued FROM queues WHERE id = ?1");
      if (!st->bind(1, queue_id).step()) return StoreStatus::kNotFound;
      out->since_ms = st->column_int(0);
      out->high_depth = static_cast<std::int32_t>(st->column_int(1));
      out->enqueued = static_cast<std::int32_t>(st->column_int(2));
      out->dequeued = static_cast<std::int32_t>(st->column_int(3));
    }
    // The new period's peak starts at the current depth, not at 0: with depth 3 and high_depth 9
    // the caller gets 9 and the row then holds 3.
    db_->statement(
           "UPDATE queues SET statistics_since = ?2, high_depth = depth, enqueued = 0,"
           " dequeued = 0 WHERE id = ?1")
        ->bind(1, queue_id)
        .bind(2, now_ms)
        .run();
    tx.commit();
    return StoreStatus::kOk;
  });
}

StoreStatus SqliteSession::change_qmgr(const QmgrDefinition& definition) {
  // Numbers the parameters across both column tables: integer columns a and b and a text column t
  // would give a = ?1, b = ?2, t = ?3. There is no WHERE because create_schema inserts a single
  // row.
  static const std::string sql = [] {
    std::string s = "UPDATE queue_manager SET ";
    int index = 1;
    for (const char* c : kQmgrIntColumns) {
      s += std::string(index > 1 ? ", " : "") + c + " = ?" + std::to_string(index);
      ++index;
    }
    for (const char* c : kQmgrTextColumns) {
      s += std::string(", ") + c + " = ?" + std::to_string(index);
      ++index;
    }
    return s;
  }();
  return guarded([&] {
    db_->set_full_sync(true);
    Transaction tx(*db_, Transaction::kWrite);
    auto st = db_->statement(sql.c_str());
    // Values are bound in the order the columns were numbered, integers first, so both arrays must
    // follow their column tables.
    int index = 1;
    for (auto v : definition.ints) st->bind(index++, v);
    for (const auto& t : definition.texts) st->bind_text(index++, t);
    st->run();
    tx.commit();
    return StoreStatus::kOk;
  });
}

StoreStatus SqliteSession::find_process(std::string_view name, ProcessDefinition* out) {
  static const std::string sql = std::string(kProcessColumns) + " WHERE name = ?1";
  return guarded([&] {
    auto st = db_->statement(sql.c_str());
    if (!st->bind_text(1, name).step()) return StoreStatus::kNotFound;
    *out = process_from(*st);
    return StoreStatus::kOk;
  });
}

StoreStatus SqliteSession::list_processes(std::vector<ProcessDefinition>* out) {
  static const std::string sql = std::string(kProcessColumns) + " ORDER BY name";
  out->clear();
  return guarded([&] {
    auto st = db_->statement(sql.c_str());
    while (st->step()) out->push_back(process_from(*st));
    return StoreStatus::kOk;
  });
}

StoreStatus SqliteSession::create_process(ProcessDefinition* p) {
  return guarded([&] {
    db_->set_full_sync(true);
    Transaction tx(*db_, Transaction::kWrite);
    {
      auto st = db_->statement("SELECT 1 FROM processes WHERE name = ?1");
      // The write lock is already held, so no other connection can add the name between this check
      // and the insert.
      if (st->bind_text(1, p->name).step()) return StoreStatus::kAlreadyExists;
    }
    auto st = db_->statement(
        "INSERT INTO processes(name, appl_type, appl_id, env_data, user_data, description)"
        " VALUES(?1, ?2, ?3, ?4, ?5, ?6)");
    st->bind_text(1, p->name).bind(2, p->appl_type).bind_text(3, p->appl_id);
    st->bind_text(4, p->env_data).bind_text(5, p->user_data).bind_text(6, p->description).run();
    p->id = sqlite3_last_insert_rowid(db_->handle());
    tx.commit();
    return StoreStatus::kOk;
  });
}

StoreStatus SqliteSession::replace_process(const ProcessDefinition& p) {
  return guarded([&] {
    db_->set_full_sync(true);
    auto st = db_->statement(
        "UPDATE processes SET appl_type = ?2, appl_id = ?3, env_data = ?4, user_data = ?5,"
        " description = ?6 WHERE id = ?1");
    st->bind(1, p.id).bind(2, p.appl_type).bind_text(3, p.appl_id).bind_text(4, p.env_data);
    st->bind_text(5, p.user_data).bind_text(6, p.description).run();
    // SQLite counts a matched row as changed even when the new values equal the old, so 0 means
    // that no process has this id.
    return db_->changes() == 0 ? StoreStatus::kNotFound : StoreStatus::kOk;
  });
}

StoreStatus SqliteSession::delete_process(std::int64_t process_id) {
  return guarded([&] {
    db_->set_full_sync(true);
    db_->statement("DELETE FROM processes WHERE id = ?1")->bind(1, process_id).run();
    return db_->changes() == 0 ? StoreStatus::kNotFound : StoreStatus::kOk;
  });
}

}  // namespace kxqm::sqlite
