// pg_objects.cpp: process definitions, the queue manager's attributes, the
// switches of depth events and triggers, and queue statistics in the
// PostgreSQL store.
#include <string>

#include "store/attribute_sql.h"
#include "store/pg_session.h"

namespace kxqm::pg {

namespace {

// Queries append their own WHERE or ORDER BY to this. process_from reads the columns by position,
// so the order here and the indexes there must change together.
constexpr const char* kProcessColumns =
    "SELECT id, name, appl_type, appl_id, env_data, user_data, description FROM processes";

// The length comes from the span and not from a terminator, so zero bytes inside a value are kept.
std::string bytes_text(std::span<const std::uint8_t> b) {
  return std::string(reinterpret_cast<const char*>(b.data()), b.size());
}

// Name is a text column. The application id, environment data, user data and description are
// stored as bytes (columns 3 to 6) and pass through bytes_text unchanged.
ProcessDefinition process_from(const Rows& r, int row) {
  ProcessDefinition p;
  p.id = r.integer(row, 0);
  p.name = r.text(row, 1);
  p.appl_type = static_cast<std::int32_t>(r.integer(row, 2));
  p.appl_id = bytes_text(r.bytes(row, 3));
  p.env_data = bytes_text(r.bytes(row, 4));
  p.user_data = bytes_text(r.bytes(row, 5));
  p.description = bytes_text(r.bytes(row, 6));
  return p;
}

// Built on first use and then shared by all sessions. The off_if_on and on lists are indexed by
// the numeric value of a QueueInt.
const FlagUpdates& flag_updates() {
  static const FlagUpdates updates = flag_update_sql('$');
  return updates;
}

}  // namespace

// Does a test and a switch in one step: of several callers that see the same event, one gets
// switched set to true. The flags in turn_on change in the same transaction, so nobody sees the
// first flag off and the others not yet on.
StoreStatus PgSession::switch_off_if_on(std::int64_t queue_id, QueueInt flag,
                                        std::span<const QueueInt> turn_on, bool* switched) {
  *switched = false;
  return guarded([&] {
    // Racing callers wait for each other on the queue's row; the first
    // switches the flag, the others find it off.
    Transaction tx(*server_, false);
    const FlagUpdates& u = flag_updates();
    Params id;
    id.integer(queue_id);
    // The statement changes a row only while the flag is on. No changed row means the flag was
    // already off or the queue is gone; both end as kOk with switched still false.
    if (server_->run(u.off_if_on[static_cast<std::size_t>(flag)], id).changed() == 0)
      return StoreStatus::kOk;
    for (QueueInt a : turn_on) server_->run(u.on[static_cast<std::size_t>(a)], id);
    tx.commit();
    *switched = true;
    return StoreStatus::kOk;
  });
}

StoreStatus PgSession::reset_statistics(std::int64_t queue_id, std::int64_t now_ms,
                                        QueueStatistics* out) {
  return guarded([&] {
    Transaction tx(*server_, false);
    // The row stays locked from this read to the update below. Without the lock, a put or get
    // counted in between would be set to zero without ever having been reported.
    Rows r = server_->run(
        "SELECT statistics_since, high_depth, enqueued, dequeued FROM queues WHERE id = $1"
        " FOR NO KEY UPDATE",
        Params().integer(queue_id));
    if (r.empty()) return StoreStatus::kNotFound;
    out->since_ms = r.integer(0, 0);
    out->high_depth = static_cast<std::int32_t>(r.integer(0, 1));
    out->enqueued = static_cast<std::int32_t>(r.integer(0, 2));
    out->dequeued = static_cast<std::int32_t>(r.integer(0, 3));
    // The new period starts with the present depth as its high mark, not with zero. With 7
    // messages queued and an old high of 40, the caller gets 40 and the column becomes 7.
    server_->run(
        "UPDATE queues SET statistics_since = $2, high_depth = depth, enqueued = 0,"
        " dequeued = 0 WHERE id = $1",
        Params().integer(queue_id).integer(now_ms));
    tx.commit();
    return StoreStatus::kOk;
  });
}

StoreStatus PgSession::change_qmgr(const QmgrDefinition& definition) {
  // Numbers the placeholders through both column lists: two integer columns and one text column
  // would give $1, $2 and $3. The text loop always puts a comma first, so it relies on at least
  // one integer column before it.
  static const std::string sql = [] {
    std::string s = "UPDATE queue_manager SET ";
    int index = 1;
    for (const char* c : kQmgrIntColumns) {
      s += std::string(index > 1 ? ", " : "") + c + " = $" + std::to_string(index);
      ++index;
    }
    for (const char* c : kQmgrTextColumns) {
      s += std::string(", ") + c + " = $" + std::to_string(index);
      ++index;
    }
    return s;
  }();
  return guarded([&] {
    Params p;
    // Values are bound in the order in which the statement was built, integers before texts, so
    // both arrays must follow the order of their column lists. The name is not among them and
    // stays as it is.
    for (auto v : definition.ints) p.integer(v);
    for (const auto& t : definition.texts) p.bytes(t);
    server_->run(sql, p);
    return StoreStatus::kOk;
  });
}

StoreStatus PgSession::find_process(std::string_view name, ProcessDefinition* out) {
  static const std::string sql = std::string(kProcessColumns) + " WHERE name = $1";
  return guarded([&] {
    Rows r = server_->run(sql, Params().text(name));
    if (r.empty()) return StoreStatus::kNotFound;
    *out = process_from(r, 0);
    return StoreStatus::kOk;
  });
}

StoreStatus PgSession::list_processes(std::vector<ProcessDefinition>* out) {
  static const std::string sql = std::string(kProcessColumns) + " ORDER BY name";
  out->clear();
  return guarded([&] {
    Rows r = server_->run(sql);
    for (int i = 0; i < r.count(); ++i) out->push_back(process_from(r, i));
    return StoreStatus::kOk;
  });
}

StoreStatus PgSession::create_process(ProcessDefinition* p) {
  return guarded([&] {
    Transaction tx(*server_);
    if (!server_->run("SELECT 1 FROM processes WHERE name = $1", Params().text(p->name)).empty())
      return StoreStatus::kAlreadyExists;
    // RETURNING hands back the id the database generated, which spares a second query to look it
    // up.
    Rows r = server_->run(
        "INSERT INTO processes(name, appl_type, appl_id, env_data, user_data, description)"
        " VALUES($1, $2, $3, $4, $5, $6) RETURNING id",
        Params()
            .text(p->name)
            .integer(p->appl_type)
            .bytes(p->appl_id)
            .bytes(p->env_data)
            .bytes(p->user_data)
            .bytes(p->description));
    p->id = r.integer(0, 0);
    tx.commit();
    return StoreStatus::kOk;
  });
}

// The row is found by id and its name is left alone, so p.name has no effect here.
StoreStatus PgSession::replace_process(const ProcessDefinition& p) {
  return guarded([&] {
    Rows r = server_->run(
        "UPDATE processes SET appl_type = $2, appl_id = $3, env_data = $4, user_data = $5,"
        " description = $6 WHERE id = $1",
        Params()
            .integer(p.id)
            .integer(p.appl_type)
            .bytes(p.appl_id)
            .bytes(p.env_data)
            .bytes(p.user_data)
            .bytes(p.description));
    // PostgreSQL counts matched rows even when the new values equal the old ones, so zero means
    // that the id does not exist.
    return r.changed() == 0 ? StoreStatus::kNotFound : StoreStatus::kOk;
  });
}

StoreStatus PgSession::delete_process(std::int64_t process_id) {
  return guarded([&] {
    Rows r = server_->run("DELETE FROM processes WHERE id = $1", Params().integer(process_id));
    return r.changed() == 0 ? StoreStatus::kNotFound : StoreStatus::kOk;
  });
}

}  // namespace kxqm::pg
