// sqlite_activity.cpp: what monitoring reads of a queue in the SQLite
// store: its counters and the descriptor of its oldest available message,
// read in one transaction that changes nothing.
#include "store/sqlite_session.h"

namespace kxqm::sqlite {

StoreStatus SqliteSession::read_activity(std::int64_t queue_id, QueueActivity* out) {
  return guarded([&] {
    Transaction tx(*db_, Transaction::kRead);
    {
      auto st = db_->statement(
          "SELECT statistics_since, high_depth, enqueued, dequeued FROM queues WHERE id = ?1");
      if (!st->bind(1, queue_id).step()) return StoreStatus::kNotFound;
      out->statistics.since_ms = st->column_int(0);
      out->statistics.high_depth = static_cast<std::int32_t>(st->column_int(1));
      out->statistics.enqueued = static_cast<std::int32_t>(st->column_int(2));
      out->statistics.dequeued = static_cast<std::int32_t>(st->column_int(3));
    }
    out->oldest_descriptor.clear();
    auto st = db_->statement(
        "SELECT descriptor FROM messages WHERE queue_id = ?1 AND state = 0 ORDER BY seq LIMIT 1");
    if (st->bind(1, queue_id).step()) {
      const auto descriptor = st->column_blob(0);
      out->oldest_descriptor.assign(descriptor.begin(), descriptor.end());
    }
    tx.commit();
    return StoreStatus::kOk;
  });
}

}  // namespace kxqm::sqlite
