// pg_channels.cpp: who runs a channel, and which batch a channel last
// delivered, in the PostgreSQL store (see sqlite_channels.cpp for why the
// batch record makes delivery exactly once).
#include "store/pg_session.h"

namespace kxqm::pg {

StoreStatus PgSession::claim_channel(std::string_view channel, std::int64_t connection_id) {
  return guarded([&] {
    // One statement decides: the claim is taken over only from the same
    // connection or from one that no longer exists; racing claimers wait
    // for each other on the channel's row.
    Rows r = server_->run(
        "INSERT INTO channel_owners(name, connection_id) VALUES($1, $2)"
        " ON CONFLICT (name) DO UPDATE SET connection_id = EXCLUDED.connection_id"
        " WHERE channel_owners.connection_id = EXCLUDED.connection_id OR NOT EXISTS"
        " (SELECT 1 FROM connections c WHERE c.id = channel_owners.connection_id)"
        " RETURNING connection_id",
        Params().text(channel).integer(connection_id));
    return r.empty() ? StoreStatus::kInUse : StoreStatus::kOk;
  });
}

StoreStatus PgSession::release_channel(std::string_view channel, std::int64_t connection_id) {
  return guarded([&] {
    server_->run("DELETE FROM channel_owners WHERE name = $1 AND connection_id = $2",
                 Params().text(channel).integer(connection_id));
    return StoreStatus::kOk;
  });
}

StoreStatus PgSession::record_channel_batch(std::int64_t owner, std::string_view channel,
                                            std::span<const std::int64_t> source_seqs) {
  return guarded([&] {
    Transaction tx(*server_, false);
    for (std::int64_t seq : source_seqs) {
      server_->run(
          "INSERT INTO channel_batches(channel, source_seq, state, owner) VALUES($1, $2, 1, $3)",
          Params().text(channel).integer(seq).integer(owner));
    }
    tx.commit();
    return StoreStatus::kOk;
  });
}

StoreStatus PgSession::last_channel_batch(std::string_view channel,
                                          std::vector<std::int64_t>* source_seqs) {
  source_seqs->clear();
  return guarded([&] {
    Rows r = server_->run(
        "SELECT source_seq FROM channel_batches WHERE channel = $1 AND state = 0 ORDER BY "
        "source_seq",
        Params().text(channel));
    for (int i = 0; i < r.count(); ++i) source_seqs->push_back(r.integer(i, 0));
    return StoreStatus::kOk;
  });
}

}  // namespace kxqm::pg
