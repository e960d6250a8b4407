// sqlite/queue_rows.cpp: the queues' rows as the SQLite message path reads
// and counts them (see the header).
//
// A statement that returns rows inside a transaction, or calls a function
// while it changes a row, would keep a journal of its own in case it fails
// half way, which costs an allocation of a page image and more each time;
// those here change one row, say "OR FAIL" and call no function, so that
// SQLite keeps none.
#include "store/sqlite/queue_rows.h"

namespace kxqm::sqlite {

using sql::Params;
using sql::Rows;

namespace {

// The columns of PutTarget, in read_target_row's order.
constexpr const char* kReadTarget =
    "SELECT inhibit_put, max_msg_length, depth, max_depth, def_priority, def_persistence,"
    " delivery_sequence, trigger_control, depth_high_event, depth_high_limit,"
    " service_interval_event, service_interval FROM queues WHERE id = ?1";
// The row's count before the put stands where read_target_row reads the
// depth.
constexpr const char* kCountPut =
    "UPDATE OR FAIL queues SET depth = depth + 1, enqueued = enqueued + 1 WHERE id = ?1"
    " RETURNING inhibit_put, max_msg_length, depth - 1, max_depth, def_priority,"
    " def_persistence, delivery_sequence, trigger_control, depth_high_event,"
    " depth_high_limit, service_interval_event, service_interval, high_depth";
constexpr const char* kCountCommittedPuts =
    "UPDATE OR FAIL queues SET depth = depth + ?2, enqueued = enqueued + ?2,"
    " high_depth = CASE WHEN high_depth > depth + ?2 THEN high_depth ELSE depth + ?2 END"
    " WHERE id = ?1 RETURNING delivery_sequence";
constexpr const char* kCountGet =
    "UPDATE OR FAIL queues SET depth = depth - 1, dequeued = dequeued + 1"
    " WHERE id = ?1 AND inhibit_get = 0"
    " RETURNING depth, max_depth, depth_low_event, depth_low_limit,"
    " service_interval_event, service_interval";
constexpr const char* kCountCommittedGets =
    "UPDATE OR FAIL queues SET depth = depth - ?2, dequeued = dequeued + ?2 WHERE id = ?1";
constexpr const char* kChangeDepth = "UPDATE OR FAIL queues SET depth = depth + ?2 WHERE id = ?1";

}  // namespace

bool QueueRows::read_target(std::int64_t queue_id, PutTarget* t) {
  Rows r = db_.run(kReadTarget, Params().integer(queue_id));
  if (!r.next()) return false;
  read_target_row(r, t);
  return true;
}

bool QueueRows::read_target_known(std::int64_t queue_id, PutTarget* t) {
  // Taken before the row is read: a commit in between makes the pair stale
  // at once, never wrongly current.
  const Database::CommitMark mark = db_.commit_mark();
  auto known = known_.find(queue_id);
  if (known != known_.end() && known->second.mark == mark) {
    *t = known->second.target;
    return true;
  }
  if (!read_target(queue_id, t)) {
    if (known != known_.end()) known_.erase(known);
    return false;
  }
  if (known != known_.end())
    known->second = {*t, mark};
  else if (mark.valid)
    known_.emplace(queue_id, KnownTarget{*t, mark});
  return true;
}

void QueueRows::read_target_row(const Rows& r, PutTarget* t) {
  t->inhibit_put = r.integer(0) != 0;
  t->max_msg_length = r.integer(1);
  t->depth = r.integer(2);
  t->max_depth = r.integer(3);
  t->def_priority = static_cast<std::int32_t>(r.integer(4));
  t->def_persistence = static_cast<std::int32_t>(r.integer(5));
  t->delivery_sequence = r.integer(6);
  t->trigger_control = r.integer(7) != 0;
  t->depth_high_event = r.integer(8) != 0;
  t->depth_high_limit = static_cast<std::int32_t>(r.integer(9));
  t->service_interval_event = static_cast<std::int32_t>(r.integer(10));
  t->service_interval = static_cast<std::int32_t>(r.integer(11));
}

StoreStatus QueueRows::get_refusal(std::int64_t queue_id) {
  Rows r = db_.run("SELECT inhibit_get FROM queues WHERE id = ?1", Params().integer(queue_id));
  if (!r.next()) return StoreStatus::kNotFound;
  return r.integer(0) != 0 ? StoreStatus::kGetInhibited : StoreStatus::kOk;
}

std::optional<std::int64_t> QueueRows::delivery_sequence(std::int64_t queue_id) {
  Rows r =
      db_.run("SELECT delivery_sequence FROM queues WHERE id = ?1", Params().integer(queue_id));
  if (!r.next()) return std::nullopt;
  return r.integer(0);
}

bool QueueRows::count_put(std::int64_t queue_id, PutTarget* t, std::int64_t* high_depth) {
  Rows r = db_.run(kCountPut, Params().integer(queue_id));
  if (!r.next()) return false;
  read_target_row(r, t);
  *high_depth = r.integer(12);
  return true;
}

void QueueRows::raise_high_depth(std::int64_t queue_id, std::int64_t depth) {
  db_.run("UPDATE OR FAIL queues SET high_depth = ?2 WHERE id = ?1",
          Params().integer(queue_id).integer(depth));
}

std::optional<std::int64_t> QueueRows::count_committed_puts(std::int64_t queue_id, std::int64_t n) {
  Rows r = db_.run(kCountCommittedPuts, Params().integer(queue_id).integer(n));
  if (!r.next()) return std::nullopt;
  return r.integer(0);
}

StoreStatus QueueRows::count_get(std::int64_t queue_id, FoundMessage* out) {
  Rows r = db_.run(kCountGet, Params().integer(queue_id));
  if (!r.next()) {
    StoreStatus why = get_refusal(queue_id);
    return why == StoreStatus::kOk ? StoreStatus::kFailed : why;
  }
  out->depth_after = static_cast<std::int32_t>(r.integer(0));
  out->max_depth = static_cast<std::int32_t>(r.integer(1));
  out->depth_low_event = r.integer(2) != 0;
  out->depth_low_limit = static_cast<std::int32_t>(r.integer(3));
  out->service_interval_event = static_cast<std::int32_t>(r.integer(4));
  out->service_interval = static_cast<std::int32_t>(r.integer(5));
  return StoreStatus::kOk;
}

void QueueRows::count_committed_gets(std::int64_t queue_id, std::int64_t n) {
  db_.run(kCountCommittedGets, Params().integer(queue_id).integer(n));
}

void QueueRows::change_depth(std::int64_t queue_id, std::int64_t change) {
  db_.run(kChangeDepth, Params().integer(queue_id).integer(change));
}

}  // namespace kxqm::sqlite
