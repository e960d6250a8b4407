// sql/expiry.cpp: discarding expired messages, the same SQL on both
// stores.  Gets and browses only pass over an expired message; the engine
// then has it removed here, and learns which messages went, for the
// expiration reports they may ask for.  Held messages (state 2) count as
// removed, as those of a get under syncpoint do.
#include "store/sql/messages.h"
#include "store/sql/session.h"

namespace kxqm::sql {

StoreStatus SqlSession::discard_expired(std::int64_t queue_id, std::int64_t now_ms,
                                        std::int64_t hold, std::vector<ExpiredMessage>* out) {
  const std::size_t before = out->size();
  return guarded([&] {
    out->resize(before);  // a body run again after a failure starts afresh
    Transaction tx(db_, TxKind::kWrite, Durability::kLazy);
    {
      Params p;
      p.integer(queue_id).integer(now_ms);
      const char* sql =
          "DELETE FROM messages WHERE queue_id = ?1 AND state = 0 AND expires_at <= ?2"
          " RETURNING priority, persistent, descriptor, data";
      if (hold != 0) {
        p.integer(hold);
        sql =
            "UPDATE messages SET state = 2, owner = ?3"
            " WHERE queue_id = ?1 AND state = 0 AND expires_at <= ?2"
            " RETURNING priority, persistent, descriptor, data";
      }
      Rows r = db_.run(sql, p);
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
