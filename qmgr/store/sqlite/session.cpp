// sqlite/session.cpp: a connection's place on the live board, recovering
// the work of ended processes, claiming channels and waking waiting
// getters in the SQLite store.
#include "store/sqlite/session.h"

#include <set>

namespace kxqm::sqlite {

using sql::Durability;
using sql::Params;
using sql::Rows;
using sql::Transaction;
using sql::TxKind;

SqliteSession::SqliteSession(std::unique_ptr<Database> db, std::shared_ptr<SqliteBoards> boards)
    : SqlSession(*db), database_(std::move(db)), boards_(std::move(boards)) {
  const Boards current = boards_->current();
  board_ = current.wake;
  live_ = current.live;
}

SqliteSession::~SqliteSession() {
  // A connection dropped without ending keeps its slot: recovery finds its
  // work there once the process has ended.
}

StoreStatus SqliteSession::register_connection(const ProcessIdentity& process,
                                               std::string_view appl_name,
                                               std::int64_t* connection_id) {
  StoreStatus s = SqlSession::register_connection(process, appl_name, connection_id);
  if (s != StoreStatus::kOk || registered_id_ != 0) return s;
  registered_id_ = *connection_id;
  process_ = process;
  // Without boards the connection keeps its work in the database until
  // they are mapped again.
  if (use_boards() != StoreStatus::kOk) return s;
  LiveBoard::Lock lock(*live_);
  slot_ = live_->attach(*connection_id, process);
  if (slot_ != LiveBoard::kNoSlot) connection_id_ = *connection_id;
  return s;
}

void SqliteSession::connection_ended(std::int64_t connection_id) {
  if (connection_id != registered_id_) return;
  registered_id_ = 0;
  // A slot on a board set up afresh may be someone else's by now.
  if (slot_ != LiveBoard::kNoSlot && boards_intact()) {
    LiveBoard::Lock lock(*live_);
    live_->detach(slot_);
  }
  slot_ = LiveBoard::kNoSlot;
  connection_id_ = 0;
  held_puts_.clear();
  held_bytes_ = 0;
  held_claims_.clear();
  unit_spoiled_ = false;
}

bool SqliteSession::boards_intact() const {
  board_->mark(0);  // a look: a wake board cut short is found here
  return !board_->lost() && live_->current();
}

StoreStatus SqliteSession::use_boards() {
  if (!renew_due_) {
    if (boards_intact()) return StoreStatus::kOk;
    // A connection whose slot went with the board hears of it, too.
    const bool had_slot =
        slot_ != LiveBoard::kNoSlot || !held_puts_.empty() || !held_claims_.empty();
    const bool lost = board_->lost() || live_->lost();
    give_up_boards();
    if (lost || had_slot) {
      renew_due_ = true;
      return StoreStatus::kFailed;
    }
  }
  return renew_boards();
}

void SqliteSession::give_up_boards() {
  if (!held_puts_.empty() || !held_claims_.empty()) unit_spoiled_ = true;
  slot_ = LiveBoard::kNoSlot;
  connection_id_ = 0;
  ahead_.count = 0;
}

StoreStatus SqliteSession::renew_boards() {
  if (!boards_intact()) give_up_boards();
  Boards fresh;
  std::string problem;
  StoreStatus s = boards_->renew({board_, live_}, &fresh, &problem);
  if (s != StoreStatus::kOk) {
    renew_due_ = true;
    return s;
  }
  board_ = fresh.wake;
  live_ = fresh.live;
  renew_due_ = false;
  if (registered_id_ != 0 && slot_ == LiveBoard::kNoSlot && !unit_spoiled_) {
    LiveBoard::Lock lock(*live_);
    slot_ = live_->attach(registered_id_, process_);
    if (slot_ != LiveBoard::kNoSlot) connection_id_ = registered_id_;
  }
  return StoreStatus::kOk;
}

void SqliteSession::count_backouts(const std::vector<std::int64_t>& seqs) {
  for (std::int64_t seq : seqs)
    db_.run("UPDATE messages SET backout_count = backout_count + 1 WHERE seq = ?1 AND state = 0",
            Params().integer(seq));
}

StoreStatus SqliteSession::recover_abandoned(const LivenessCheck& is_alive, int* recovered) {
  // Only a call whose failure its caller hears of maps lost boards again.
  *recovered = 0;
  if (renew_due_ || !boards_intact()) return StoreStatus::kFailed;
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
    bool abandoned_slots = false;
    {
      LiveBoard::Lock lock(*live_);
      abandoned_slots = !live_->abandoned(is_alive).empty();
    }
    if (dead.empty() && !abandoned_slots) return StoreStatus::kOk;
    std::set<std::int64_t> restored;
    {
      // What the dead held on the board: their claims come back with their
      // backout counts raised, their reserved places go.  The write lock
      // comes first, then the board's, as everywhere.
      Transaction tx(db_, TxKind::kWrite, Durability::kLazy);
      {
        LiveBoard::Lock lock(*live_);
        for (const auto& a : live_->abandoned(is_alive)) {
          count_backouts(a.claims);
          restored.insert(a.queues.begin(), a.queues.end());
          live_->detach(a.slot);
        }
      }
      std::vector<std::int64_t> rows_restored;
      for (std::int64_t id : dead) {
        backout_rows(id, &rows_restored);
        backout_rows(hold_owner(id), &rows_restored);
        *recovered += drop_connection_rows(id);
      }
      restored.insert(rows_restored.begin(), rows_restored.end());
      tx.commit();
    }
    for (std::int64_t q : restored) announce(q);
    return StoreStatus::kOk;
  });
}

StoreStatus SqliteSession::claim_channel(std::string_view channel, std::int64_t connection_id) {
  return guarded([&] {
    // The write lock makes the look and the claim one step.
    Transaction tx(db_, TxKind::kWrite, Durability::kLazy);
    {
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

void SqliteSession::add_live_work(QueueDefinition* queue) {
  LiveBoard::Lock lock(*live_);
  queue->current_depth += static_cast<std::int32_t>(live_->depth_change(queue->id));
  queue->uncommitted_count += static_cast<std::int32_t>(live_->uncommitted(queue->id));
}

bool SqliteSession::holds_live_work(std::int64_t queue_id, std::int64_t except_owner) {
  LiveBoard::Lock lock(*live_);
  const int except = except_owner == kAnyOwner ? LiveBoard::kNoSlot : live_->slot_of(except_owner);
  return live_->uncommitted(queue_id, except) > 0;
}

void SqliteSession::announce(std::int64_t queue_id) {
  board_->announce(queue_id);
}

std::uint32_t SqliteSession::change_mark(std::int64_t queue_id) {
  if (renew_due_) renew_boards();
  // Boards that are gone cannot say when the queue changes: the mark counts
  // as moved, so that a waiter looks again, and that look reports it.
  if (!boards_intact()) return ++last_mark_;
  last_mark_ = board_->mark(queue_id);
  return last_mark_;
}

void SqliteSession::wait_for_change(std::int64_t queue_id, std::uint32_t mark,
                                    std::chrono::milliseconds timeout) {
  if (renew_due_ || !boards_intact()) return;
  board_->wait(queue_id, mark, timeout);
}

}  // namespace kxqm::sqlite
