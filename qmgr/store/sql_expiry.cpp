// sql_expiry.cpp: discarding expired messages, the same SQL on both
// stores.  Gets and browses only pass over an expired message; the engine
// then has it removed here, and learns which messages went, for the
// expiration reports they may ask for.
#include "store/message_sql.h"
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
      while (r.next()) out->push_back(read_expired(r, 0));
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
