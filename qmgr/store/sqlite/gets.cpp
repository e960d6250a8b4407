// sqlite/gets.cpp: browses, gets that keep their work in the database, and
// discarding expired messages in the SQLite store.
//
// A get of a connection on the live board claims its message there first
// (claimed_gets.cpp).  A get of anyone else (a connection without a slot,
// or one whose slot has no room for another claim) holds the board's lock
// from its search to its commit instead, so that no claim comes between,
// and takes its message as a row: deleted, or got pending under its owner.
// SQLite lets one writer in at a time anyway, so the ledger that keeps
// competing getters of the server store apart stays empty here.
#include <vector>

#include "store/sql/messages.h"
#include "store/sqlite/session.h"

namespace kxqm::sqlite {

namespace {

// ?1 seq, ?2 owner: the message is hidden in ?2's unit of work.
constexpr auto kHoldRow =
    sql::statement("UPDATE OR FAIL messages SET state = ", MessageState::kGotPending,
                   ", owner = ?2 WHERE seq = ?1");
constexpr const char* kDeleteRow = "DELETE FROM messages WHERE seq = ?1";
// ?1 queue, ?2 now.
constexpr auto kExpiredRows = sql::statement(
    "SELECT seq, priority, persistent, descriptor, data FROM messages WHERE queue_id = ?1",
    " AND state = ", MessageState::kAvailable, " AND expires_at <= ?2");

}  // namespace

bool SqliteSession::persistence_hint(std::int64_t queue_id) const {
  auto it = persistent_hint_.find(queue_id);
  return it != persistent_hint_.end() && it->second;
}

void SqliteSession::make_durable() {
  Transaction tx(db_, TxKind::kWrite, Durability::kDurable);
  db_.run("UPDATE meta SET value = value + 1 WHERE key = 'durability_mark'");
  tx.commit();
}

StoreStatus SqliteSession::take_message(const MessageQuery& q, TakeMode mode, std::int64_t owner,
                                        std::span<std::uint8_t> buffer, bool accept_truncated,
                                        FoundMessage* out) {
  out->expired_seen = false;
  out->held = false;
  if (StoreStatus s = use_boards(); s != StoreStatus::kOk) return s;
  if (mode == TakeMode::kBrowse) return browse(q, buffer, accept_truncated, out);
  if (!on_board(owner)) return take_in_database(q, mode, owner, buffer, accept_truncated, out);
  if (mode == TakeMode::kRemove) return remove_claimed(q, buffer, accept_truncated, out);
  return take_claimed(q, buffer, accept_truncated, out);
}

StoreStatus SqliteSession::browse(const MessageQuery& q, std::span<std::uint8_t> buffer,
                                  bool accept_truncated, FoundMessage* out) {
  return guarded([&] {
    // Messages got under syncpoint are hidden until their unit ends.
    bool truncated = false;
    StoreStatus found = first_deliverable(q, buffer, accept_truncated, out, &truncated);
    if (found != StoreStatus::kOk) return found;
    StoreStatus refusal = queue_rows_.get_refusal(q.queue_id);
    if (refusal != StoreStatus::kOk) return refusal;
    return truncated ? StoreStatus::kTruncated : StoreStatus::kOk;
  });
}

StoreStatus SqliteSession::first_deliverable(MessageQuery query, std::span<std::uint8_t> buffer,
                                             bool accept_truncated, FoundMessage* out,
                                             bool* truncated) {
  for (;;) {
    {
      Params p;
      sql::bind_query(&p, query);
      Rows r = db_.run(sql::candidate_sql(query, false), p);
      if (!r.next()) {
        StoreStatus why = queue_rows_.get_refusal(query.queue_id);
        return why == StoreStatus::kOk ? StoreStatus::kNoMessage : why;
      }
      *truncated = sql::read_candidate(r, 0, buffer, accept_truncated, out);
    }
    const bool held = live_->claimed(out->seq);
    const bool gone_by = sql::expired(*out, query.now_ms);
    if (!held && gone_by) out->expired_seen = true;
    if (!held && !gone_by) return StoreStatus::kOk;
    if (query.exact_seq) return StoreStatus::kNoMessage;
    query.after = sql::position_after(*out);
  }
}

StoreStatus SqliteSession::take_in_database(const MessageQuery& q, TakeMode mode,
                                            std::int64_t owner, std::span<std::uint8_t> buffer,
                                            bool accept_truncated, FoundMessage* out) {
  const bool full_sync = mode == TakeMode::kRemove && persistence_hint(q.queue_id);
  bool removed_persistent = false;
  StoreStatus status = guarded([&] {
    Transaction tx(db_, TxKind::kWrite, durability(full_sync));
    // Held until the commit, so that no claim on the board comes between
    // (invariant 6); taken after the write lock (invariant 2).
    LiveBoard::Lock lock(*live_);
    bool truncated = false;
    StoreStatus found = first_deliverable(q, buffer, accept_truncated, out, &truncated);
    if (found != StoreStatus::kOk) return found;
    if (truncated) {
      StoreStatus refusal = queue_rows_.get_refusal(q.queue_id);
      return refusal != StoreStatus::kOk ? refusal : StoreStatus::kTruncated;
    }
    if (mode == TakeMode::kRemove) {
      remove_or_hold(q.hold, out->seq, out);
    } else {
      db_.run(kHoldRow.c_str(), Params().integer(out->seq).integer(owner));
    }
    if (StoreStatus counted = queue_rows_.count_get(q.queue_id, out); counted != StoreStatus::kOk)
      return counted;
    out->depth_after += static_cast<std::int32_t>(live_->depth_change(q.queue_id));
    removed_persistent = mode == TakeMode::kRemove && out->persistent && !out->held;
    // The board told which messages units of work hold only while it stood
    // (invariant 9).
    if (!boards_intact()) return board_gone();
    tx.commit();
    live_->note_removal();
    return StoreStatus::kOk;
  });
  if (status == StoreStatus::kOk || status == StoreStatus::kTruncated) {
    persistent_hint_[q.queue_id] = out->persistent;
  }
  if (status == StoreStatus::kOk && mode == TakeMode::kRemovePending && owner == connection_id_)
    unit_.spill();
  if (status == StoreStatus::kOk && removed_persistent && !full_sync) {
    status = guarded([&] {
      make_durable();
      return StoreStatus::kOk;
    });
  }
  return status;
}

void SqliteSession::remove_or_hold(const HoldRule& hold, std::int64_t seq, FoundMessage* out) {
  out->held = hold.holds(out->descriptor);
  if (out->held) {
    db_.run(kHoldRow.c_str(), Params().integer(seq).integer(hold.owner));
  } else {
    db_.run(kDeleteRow, Params().integer(seq));
  }
}

StoreStatus SqliteSession::discard_expired(std::int64_t queue_id, std::int64_t now_ms,
                                           std::int64_t hold, std::vector<ExpiredMessage>* out) {
  const std::size_t before = out->size();
  if (StoreStatus s = use_boards(); s != StoreStatus::kOk) return s;
  return guarded([&] {
    out->resize(before);  // a body run again after a failure starts afresh
    Transaction tx(db_, TxKind::kWrite, Durability::kLazy);
    // Held until the commit: a message a unit of work has claimed is not
    // available, expired or not, and no claim may come between (invariant
    // 6).
    LiveBoard::Lock lock(*live_);
    std::vector<std::int64_t> seqs;
    {
      Rows r = db_.run(kExpiredRows.c_str(), Params().integer(queue_id).integer(now_ms));
      while (r.next()) {
        if (live_->claimed(r.integer(0))) continue;
        seqs.push_back(r.integer(0));
        out->push_back(sql::read_expired(r, 1));
      }
    }
    if (seqs.empty()) return StoreStatus::kOk;
    for (std::int64_t seq : seqs) {
      if (hold != 0) {
        db_.run(kHoldRow.c_str(), Params().integer(seq).integer(hold));
      } else {
        db_.run(kDeleteRow, Params().integer(seq));
      }
    }
    queue_rows_.change_depth(queue_id, -static_cast<std::int64_t>(seqs.size()));
    if (!boards_intact()) return board_gone();
    tx.commit();
    live_->note_removal();
    return StoreStatus::kOk;
  });
}

}  // namespace kxqm::sqlite
