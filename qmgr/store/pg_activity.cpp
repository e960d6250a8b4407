// pg_activity.cpp: what monitoring reads of a queue in the PostgreSQL
// store: its counters and the descriptor of its oldest available message,
// read in one transaction that changes nothing.
#include "store/pg_session.h"

namespace kxqm::pg {

StoreStatus PgSession::read_activity(std::int64_t queue_id, QueueActivity* out) {
  return guarded([&] {
    Transaction tx(*server_, false);
    Rows r = server_->run(
        "SELECT statistics_since, high_depth, enqueued, dequeued FROM queues WHERE id = $1",
        Params().integer(queue_id));
    if (r.empty()) return StoreStatus::kNotFound;
    out->statistics.since_ms = r.integer(0, 0);
    out->statistics.high_depth = static_cast<std::int32_t>(r.integer(0, 1));
    out->statistics.enqueued = static_cast<std::int32_t>(r.integer(0, 2));
    out->statistics.dequeued = static_cast<std::int32_t>(r.integer(0, 3));
    out->oldest_descriptor.clear();
    Rows oldest = server_->run(
        "SELECT descriptor FROM messages WHERE queue_id = $1 AND state = 0 ORDER BY seq LIMIT 1",
        Params().integer(queue_id));
    if (!oldest.empty()) {
      const auto descriptor = oldest.bytes(0, 0);
      out->oldest_descriptor.assign(descriptor.begin(), descriptor.end());
    }
    tx.commit();
    return StoreStatus::kOk;
  });
}

}  // namespace kxqm::pg
