// sqlite/commit.cpp: commit and backout of units of work in the SQLite
// store.
//
// A unit's end is one transaction: the held puts are inserted available,
// the messages its claims name are deleted, and its rows (when it spilled,
// or holds nothing: a connection without a slot, a hold owner) are settled
// as on the server store: put pending becomes available, got pending is
// deleted; a backout deletes the puts pending and gives back the gets
// pending with their backout counts raised.  The board follows the order
// of invariants 4 to 6 of live_board.h: claims are settled before the
// commit, and places and claims let go after it.  Every end, whichever
// way it went, is the unit's one reset (UnitOfWork::end_unit).
#include <map>
#include <set>
#include <vector>

#include "store/sqlite/session.h"

namespace kxqm::sqlite {

namespace {

// ?1 owner.
constexpr const char* kHoldsPersistent =
    "SELECT EXISTS(SELECT 1 FROM messages WHERE owner = ?1 AND persistent = 1)";
constexpr auto kQueuesPutPending =
    sql::statement("SELECT DISTINCT queue_id FROM messages WHERE owner = ?1 AND state = ",
                   MessageState::kPutPending);
constexpr auto kCommitPuts =
    sql::statement("UPDATE messages SET state = ", MessageState::kAvailable,
                   ", owner = NULL WHERE owner = ?1 AND state = ", MessageState::kPutPending);
constexpr auto kCommitGets =
    sql::statement("DELETE FROM messages WHERE owner = ?1 AND state = ", MessageState::kGotPending);
constexpr const char* kPendingByQueue =
    "SELECT queue_id, state, count(*) FROM messages WHERE owner = ?1 GROUP BY queue_id, state";
constexpr auto kBackoutPuts =
    sql::statement("DELETE FROM messages WHERE owner = ?1 AND state = ", MessageState::kPutPending);
constexpr auto kBackoutGets = sql::statement(
    "UPDATE messages SET state = ", MessageState::kAvailable,
    ", owner = NULL, backout_count = backout_count + 1 WHERE owner = ?1 AND state = ",
    MessageState::kGotPending);
// ?1 seq: a message claimed, if it is still there.
constexpr auto kDeleteClaimed =
    sql::statement("DELETE FROM messages WHERE seq = ?1 AND state = ", MessageState::kAvailable);
constexpr auto kCountBackout =
    sql::statement("UPDATE messages SET backout_count = backout_count + 1 WHERE seq = ?1",
                   " AND state = ", MessageState::kAvailable);

}  // namespace

StoreStatus SqliteSession::commit(std::int64_t owner) {
  // A unit whose puts and claims were on boards that are gone cannot be
  // kept: its messages may have gone to other getters meanwhile.
  if (StoreStatus s = use_boards(); s != StoreStatus::kOk) return s;
  if (unit_.spoiled() && owner == registered_id_) return StoreStatus::kFailed;
  const bool held = on_board(owner) && unit_.holds();
  const std::map<std::int64_t, std::int64_t> puts =
      held ? unit_.puts_by_queue() : std::map<std::int64_t, std::int64_t>{};
  const std::map<std::int64_t, std::int64_t> claims =
      held ? unit_.claims_by_queue() : std::map<std::int64_t, std::int64_t>{};
  const bool persistent = batch_recorded(owner) || (held && unit_.holds_persistent());
  std::set<std::int64_t> announced;
  bool settled = false;
  StoreStatus status = guarded([&] {
    announced.clear();
    const bool in_database = !held || unit_.spilled();
    bool durable = persistent;
    if (in_database && !durable) {
      Rows r = db_.run(kHoldsPersistent, Params().integer(owner));
      r.next();
      durable = r.integer(0) != 0;
    }
    Transaction tx(db_, TxKind::kWrite, durability(durable));
    if (in_database) {
      Params p;
      p.integer(owner);
      {
        Rows r = db_.run(kQueuesPutPending.c_str(), p);
        while (r.next()) announced.insert(r.integer(0));
      }
      db_.run(kCommitPuts.c_str(), p);
      db_.run(kCommitGets.c_str(), p);
    }
    if (held) {
      // The held puts, on the queues that are still there, in the order
      // they were put.
      std::map<std::int64_t, std::int64_t> sequence;
      for (const auto& [queue, n] : puts) {
        if (const auto s = queue_rows_.count_committed_puts(queue, n)) {
          sequence[queue] = *s;
          announced.insert(queue);
        }
      }
      for (const HeldPut& h : unit_.puts()) {
        const auto s = sequence.find(h.queue_id);
        if (s == sequence.end()) continue;  // the queue has gone
        insert_row(h.queue_id, MessageState::kAvailable, 0, s->second, h.priority, h.persistent,
                   h.message());
      }
      std::map<std::int64_t, std::int64_t> removed;
      for (const UnitOfWork::HeldClaim& c : unit_.claims()) {
        if (db_.run(kDeleteClaimed.c_str(), Params().integer(c.seq)).changed() == 1)
          ++removed[c.queue_id];
      }
      for (const auto& [queue, n] : removed) queue_rows_.count_committed_gets(queue, n);
    }
    if (batch_recorded(owner)) commit_channel_rows(owner);
    if (held && !settled) {
      // Settled before the commit that deletes the messages (invariant 5).
      LiveBoard::Lock lock(*live_);
      for (const auto& [queue, n] : claims) live_->settle(slot_, queue, static_cast<int>(n));
      settled = true;
    }
    // The claims kept other getters off only while their board stood
    // (invariant 9).
    if (held && !boards_intact()) return board_gone();
    tx.commit();
    return StoreStatus::kOk;
  });
  if (status != StoreStatus::kOk) {
    // The unit stays as it was, for the backout that follows.
    if (settled) {
      LiveBoard::Lock lock(*live_);
      for (const auto& [queue, n] : claims) live_->unsettle(slot_, queue, static_cast<int>(n));
    }
    return status;
  }
  if (held) {
    // Let go after the commit (invariants 4 and 6).
    LiveBoard::Lock lock(*live_);
    for (const auto& [queue, n] : puts) live_->release(slot_, queue, static_cast<int>(n));
    for (const UnitOfWork::HeldClaim& c : unit_.claims()) live_->drop_claim(slot_, c.seq);
  }
  if (owner == registered_id_) unit_.end_unit();
  batch_done(owner);
  for (std::int64_t q : announced) announce(q);
  return StoreStatus::kOk;
}

void SqliteSession::count_backouts(const std::vector<std::int64_t>& seqs) {
  for (std::int64_t seq : seqs) db_.run(kCountBackout.c_str(), Params().integer(seq));
}

void SqliteSession::backout_rows(std::int64_t owner, std::vector<std::int64_t>* restored) {
  std::map<std::int64_t, std::int64_t> depth_change;
  Params p;
  p.integer(owner);
  {
    Rows r = db_.run(kPendingByQueue, p);
    while (r.next()) {
      const std::int64_t queue = r.integer(0);
      const std::int64_t n = r.integer(2);
      if (r.integer(1) == sql::value_of(MessageState::kGotPending)) {
        depth_change[queue] += n;
        restored->push_back(queue);
      } else {
        depth_change[queue] -= n;
      }
    }
  }
  db_.run(kBackoutPuts.c_str(), p);
  db_.run(kBackoutGets.c_str(), p);
  db_.run("DELETE FROM channel_batches WHERE owner = ?1", p);
  for (const auto& [queue, change] : depth_change) queue_rows_.change_depth(queue, change);
}

StoreStatus SqliteSession::backout(std::int64_t owner) {
  // Backed out whatever became of the boards; a look first tells whether
  // the unit is spoiled.
  use_boards();
  if (unit_.spoiled() && owner == registered_id_) return backout_spoiled(owner);
  const bool held = on_board(owner) && unit_.holds();
  std::vector<std::int64_t> restored;
  StoreStatus status = guarded([&] {
    restored.clear();
    Transaction tx(db_, TxKind::kWrite, Durability::kLazy);
    if (held) {
      std::vector<std::int64_t> seqs;
      for (const UnitOfWork::HeldClaim& c : unit_.claims()) {
        seqs.push_back(c.seq);
        restored.push_back(c.queue_id);
      }
      count_backouts(seqs);
    }
    if (!held || unit_.spilled()) backout_rows(owner, &restored);
    tx.commit();
    return StoreStatus::kOk;
  });
  if (status != StoreStatus::kOk) return status;
  if (held) {
    // Let go after the backout has committed (invariants 4 and 5).
    LiveBoard::Lock lock(*live_);
    for (const HeldPut& h : unit_.puts()) live_->release(slot_, h.queue_id, 1);
    for (const UnitOfWork::HeldClaim& c : unit_.claims()) {
      live_->settle(slot_, c.queue_id, 1);
      live_->drop_claim(slot_, c.seq);
    }
  }
  if (owner == registered_id_) unit_.end_unit();
  batch_done(owner);
  for (std::int64_t q : restored) announce(q);
  return StoreStatus::kOk;
}

StoreStatus SqliteSession::backout_spoiled(std::int64_t owner) {
  std::vector<std::int64_t> restored;
  StoreStatus status = guarded([&] {
    restored.clear();
    Transaction tx(db_, TxKind::kWrite, Durability::kLazy);
    // As recovery does for a process that died: the claimed messages that
    // are still there come back with their backout count raised; the held
    // puts were never written.
    std::vector<std::int64_t> seqs;
    for (const UnitOfWork::HeldClaim& c : unit_.claims()) {
      seqs.push_back(c.seq);
      restored.push_back(c.queue_id);
    }
    count_backouts(seqs);
    backout_rows(owner, &restored);
    tx.commit();
    return StoreStatus::kOk;
  });
  if (status != StoreStatus::kOk) return status;
  unit_.end_unit();
  // The next call takes a slot again.
  renew_due_ = true;
  batch_done(owner);
  for (std::int64_t q : restored) announce(q);
  return StoreStatus::kOk;
}

}  // namespace kxqm::sqlite
