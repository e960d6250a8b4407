// sqlite_session.cpp: recovering the work of ended processes, claiming
// channels and waking waiting getters in the SQLite store.
#include "store/sqlite_session.h"

namespace kxqm::sqlite {

using sql::Durability;
using sql::Params;
using sql::Rows;
using sql::Transaction;
using sql::TxKind;

// Undoes the work of ended connections, claims channels and passes waits and wake-ups to the wake
// board. Recovery first lists the dead connections, then backs out and drops them in one write
// transaction, and announces the queues last. The base class is built before database_ takes
// ownership, so it can bind to *db; moving the pointer leaves the Database itself in place.
SqliteSession::SqliteSession(std::unique_ptr<Database> db, std::shared_ptr<WakeBoard> board)
    : SqlSession(*db), database_(std::move(db)), board_(std::move(board)) {}

StoreStatus SqliteSession::recover_abandoned(const LivenessCheck& is_alive, int* recovered) {
  return guarded([&] {
    *recovered = 0;
    std::vector<std::int64_t> dead;
    {
      Rows r = db_.run("SELECT id, pid, start_ticks, boot_id, host FROM connections");
      while (r.next()) {
        ProcessIdentity p{r.integer(1), r.integer(2), r.text(3), r.text(4)};
        if (!is_alive(p)) dead.push_back(r.integer(0));
      }
    }
    if (dead.empty()) return StoreStatus::kOk;
    std::vector<std::int64_t> restored;
    Transaction tx(db_, TxKind::kWrite, Durability::kLazy);
    for (std::int64_t id : dead) {
      backout_rows(id, &restored);
      *recovered += drop_connection_rows(id);
    }
    tx.commit();
    // Announced only after the commit, so that a woken getter can already see the restored
    // messages.
    for (std::int64_t q : restored) announce(q);
    return StoreStatus::kOk;
  });
}

StoreStatus SqliteSession::claim_channel(std::string_view channel, std::int64_t connection_id) {
  return guarded([&] {
    // The write lock makes the look and the claim one step.
    Transaction tx(db_, TxKind::kWrite, Durability::kLazy);
    {
      // The join ignores a claim whose connection is no longer registered: if the owner is 7 and
      // connections has no row 7, connection 9 may replace it. The present owner may claim again.
      Rows r = db_.run(
          "SELECT o.connection_id FROM channel_owners o JOIN connections c"
          " ON c.id = o.connection_id WHERE o.name = ?1",
          Params().name(channel));
      if (r.next() && r.integer(0) != connection_id) return StoreStatus::kInUse;
    }
    db_.run("INSERT OR REPLACE INTO channel_owners(name, connection_id) VALUES(?1, ?2)",
            Params().name(channel).integer(connection_id));
    tx.commit();
    return StoreStatus::kOk;
  });
}

void SqliteSession::announce(std::int64_t queue_id) {
  board_->announce(queue_id);
}

std::uint32_t SqliteSession::change_mark(std::int64_t queue_id) {
  return board_->mark(queue_id);
}

void SqliteSession::wait_for_change(std::int64_t queue_id, std::uint32_t mark,
                                    std::chrono::milliseconds timeout) {
  board_->wait(queue_id, mark, timeout);
}

}  // namespace kxqm::sqlite
