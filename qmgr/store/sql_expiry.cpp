// sql_expiry.cpp: discarding expired messages, the same SQL on both
// stores.  Gets and browses only pass over an expired message; the engine
// then has it removed here, and learns which messages went, for the
// expiration reports they may ask for.
#include "store/sql_session.h"

namespace kxqm::sql {

StoreStatus SqlSession::discard_expired(std::int64_t queue_id, std::int64_t now_ms,
                                        std::vector<ExpiredMessage>* out) {
  const std::size_t before = out->size();
  return guarded([&] {
    out->resize(before);  // a body run again after a failure starts afresh
    Transaction tx(db_, TxKind::kWrite, Durability::kLazy);
    {
      Rows r = db_.run(
          "DELETE FROM messages WHERE queue_id = ?1 AND state = 0 AND expires_at <= ?2"
          " RETURNING priority, persistent, descriptor, data",
          Params().integer(queue_id).integer(now_ms));
      while (r.next()) {
        ExpiredMessage m;
        m.priority = static_cast<std::int32_t>(r.integer(0));
        m.persistent = r.integer(1) != 0;
        const auto descriptor = r.bytes(2);
        m.descriptor.assign(descriptor.begin(), descriptor.end());
        const auto data = r.bytes(3);
        m.data.assign(data.begin(), data.end());
        out->push_back(std::move(m));
      }
    }
    const auto removed = static_cast<std::int64_t>(out->size() - before);
    if (removed > 0)
      db_.run("UPDATE queues SET depth = depth - ?2 WHERE id = ?1",
              Params().integer(queue_id).integer(removed));
    tx.commit();
    return StoreStatus::kOk;
  });
}

}  // namespace kxqm::sql
