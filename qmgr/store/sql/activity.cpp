// sql/activity.cpp: what monitoring reads of a queue, the same SQL on both
// stores: its counters and the descriptor of its oldest available message,
// read in one transaction that changes nothing.
#include "store/sql/session.h"

namespace kxqm::sql {

StoreStatus SqlSession::read_activity(std::int64_t queue_id, QueueActivity* out) {
  return guarded([&] {
    Transaction tx(db_, TxKind::kRead, Durability::kLazy);
    {
      Rows r = db_.run(
          "SELECT statistics_since, high_depth, enqueued, CAST(dequeued +"
          " coalesce((SELECT sum(got) FROM ledger WHERE queue_id = ?1), 0) AS BIGINT)"
          " FROM queues WHERE id = ?1",
          Params().integer(queue_id));
      if (!r.next()) return StoreStatus::kNotFound;
      out->statistics.since_ms = r.integer(0);
      out->statistics.high_depth = static_cast<std::int32_t>(r.integer(1));
      out->statistics.enqueued = static_cast<std::int32_t>(r.integer(2));
      out->statistics.dequeued = static_cast<std::int32_t>(r.integer(3));
    }
    out->oldest_descriptor.clear();
    {
      // The arrival order is the messages' sequence.
      Rows r = db_.run(
          "SELECT descriptor FROM messages WHERE queue_id = ?1 AND state = 0 ORDER BY seq LIMIT 1",
          Params().integer(queue_id));
      if (r.next()) {
        const auto descriptor = r.bytes(0);
        out->oldest_descriptor.assign(descriptor.begin(), descriptor.end());
      }
    }
    tx.commit();
    return StoreStatus::kOk;
  });
}

}  // namespace kxqm::sql
