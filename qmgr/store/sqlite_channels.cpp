// sqlite_channels.cpp: who runs a channel, and which batch a channel last
// delivered, in the SQLite store.
//
// The batch record is what makes a channel's delivery exactly once: it is
// written in the receiving queue manager's unit of work, together with the
// messages it names, so after a crash the channel can tell whether the
// batch it had taken from its transmission queue arrived or not.
#include "store/sqlite_session.h"

namespace kxqm::sqlite {

StoreStatus SqliteSession::claim_channel(std::string_view channel, std::int64_t connection_id) {
  return guarded([&] {
    db_->set_full_sync(false);
    Transaction tx(*db_, Transaction::kWrite);
    {
      auto st = db_->statement(
          "SELECT o.connection_id FROM channel_owners o JOIN connections c"
          " ON c.id = o.connection_id WHERE o.name = ?1");
      if (st->bind_text(1, channel).step() && st->column_int(0) != connection_id)
        return StoreStatus::kInUse;
    }
    db_->statement("INSERT OR REPLACE INTO channel_owners(name, connection_id) VALUES(?1, ?2)")
        ->bind_text(1, channel)
        .bind(2, connection_id)
        .run();
    tx.commit();
    return StoreStatus::kOk;
  });
}

StoreStatus SqliteSession::release_channel(std::string_view channel, std::int64_t connection_id) {
  return guarded([&] {
    db_->set_full_sync(false);
    db_->statement("DELETE FROM channel_owners WHERE name = ?1 AND connection_id = ?2")
        ->bind_text(1, channel)
        .bind(2, connection_id)
        .run();
    return StoreStatus::kOk;
  });
}

StoreStatus SqliteSession::record_channel_batch(std::int64_t owner, std::string_view channel,
                                                std::span<const std::int64_t> source_seqs) {
  return guarded([&] {
    db_->set_full_sync(false);
    Transaction tx(*db_, Transaction::kWrite);
    for (std::int64_t seq : source_seqs) {
      db_->statement(
             "INSERT INTO channel_batches(channel, source_seq, state, owner) VALUES(?1, ?2, 1, ?3)")
          ->bind_text(1, channel)
          .bind(2, seq)
          .bind(3, owner)
          .run();
    }
    tx.commit();
    return StoreStatus::kOk;
  });
}

StoreStatus SqliteSession::last_channel_batch(std::string_view channel,
                                              std::vector<std::int64_t>* source_seqs) {
  source_seqs->clear();
  return guarded([&] {
    auto st = db_->statement(
        "SELECT source_seq FROM channel_batches WHERE channel = ?1 AND state = 0 ORDER BY "
        "source_seq");
    st->bind_text(1, channel);
    while (st->step()) source_seqs->push_back(st->column_int(0));
    return StoreStatus::kOk;
  });
}

void SqliteSession::commit_channel_rows(std::int64_t owner) {
  db_->statement(
         "DELETE FROM channel_batches WHERE state = 0 AND channel IN"
         " (SELECT channel FROM channel_batches WHERE owner = ?1)")
      ->bind(1, owner)
      .run();
  db_->statement("UPDATE channel_batches SET state = 0, owner = NULL WHERE owner = ?1")
      ->bind(1, owner)
      .run();
}

}  // namespace kxqm::sqlite
