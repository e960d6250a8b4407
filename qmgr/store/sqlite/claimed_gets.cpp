// sqlite/claimed_gets.cpp: the gets of a connection with a slot on the
// live board, in the SQLite store.
//
// Every such get claims its message on the board before it removes it or
// keeps it for its unit of work, so that getters never take each other's
// messages.  Under syncpoint the claim is all the get does: the message
// stays a row as it was, hidden by the claim until the unit ends
// (commit.cpp), and the search it was found by reads ahead for the next
// gets of the unit (read_ahead.h).  Outside syncpoint the get claims and
// removes the message in one transaction.  A slot with no room for another
// claim sends the get to the database (take_in_database, gets.cpp).
#include "store/sql/messages.h"
#include "store/sqlite/session.h"

namespace kxqm::sqlite {

namespace {

constexpr auto kStillAvailable = sql::statement(
    "SELECT backout_count FROM messages WHERE seq = ?1 AND state = ", MessageState::kAvailable);

}  // namespace

void SqliteSession::drop_claim(std::int64_t queue_id, std::int64_t seq) {
  LiveBoard::Lock lock(*live_);
  live_->settle(slot_, queue_id, 1);
  live_->drop_claim(slot_, seq);
}

StoreStatus SqliteSession::find_unclaimed(const MessageQuery& query, std::span<std::uint8_t> buffer,
                                          bool accept_truncated, FoundMessage* out, bool* truncated,
                                          bool* inhibited) {
  return guarded([&] {
    if (ReadAhead::serves(query) && ahead_.next(query, database_->commit_mark(), *live_, buffer,
                                                accept_truncated, out, truncated, inhibited))
      return StoreStatus::kOk;
    // One statement passes over the messages that units of work hold (this
    // one's among them) and those that expired, which are never delivered
    // and left for discard_expired.  The rows it reads are kept from the
    // first, those passed over too (a message claimed now may be given back
    // without a commit); they belong to no queue until the search has ended
    // well.
    ahead_.forget();
    const Database::CommitMark mark = database_->commit_mark();
    // Worth it for a unit that has got a message already, or whose last
    // unit got more than one; not for one get to a unit.
    const bool keep = ReadAhead::serves(query) && mark.valid &&
                      (!unit_.claims().empty() || unit_.last_unit_gets() > 1);
    Params p;
    sql::bind_query(&p, query);
    Rows r = db_.run(sql::candidate_with_queue_sql(query), p);
    for (;;) {
      if (!r.next()) {
        StoreStatus why = queue_rows_.get_refusal(query.queue_id);
        return why == StoreStatus::kOk ? StoreStatus::kNoMessage : why;
      }
      if (keep) ahead_.keep(r);
      if (live_->claimed(r.integer(0))) continue;
      if (const std::int64_t expires = r.integer(4); expires > 0 && expires <= query.now_ms) {
        out->expired_seen = true;
        continue;
      }
      break;
    }
    *truncated = sql::read_candidate(r, 0, buffer, accept_truncated, out);
    const int at = sql::kCandidateColumnCount;
    *inhibited = r.integer(at) != 0;
    out->depth_after = static_cast<std::int32_t>(r.integer(at + 1));
    out->max_depth = static_cast<std::int32_t>(r.integer(at + 2));
    out->depth_low_event = r.integer(at + 3) != 0;
    out->depth_low_limit = static_cast<std::int32_t>(r.integer(at + 4));
    out->service_interval_event = static_cast<std::int32_t>(r.integer(at + 5));
    out->service_interval = static_cast<std::int32_t>(r.integer(at + 6));
    if (!keep) return StoreStatus::kOk;
    // And the messages after it, for the next gets.
    ahead_.belongs_to(query, mark, r, at);
    while (!ahead_.full() && r.next()) ahead_.keep(r);
    return StoreStatus::kOk;
  });
}

StoreStatus SqliteSession::take_claimed(const MessageQuery& q, std::span<std::uint8_t> buffer,
                                        bool accept_truncated, FoundMessage* out) {
  MessageQuery query = q;
  for (;;) {
    // The first message nobody holds, with its queue's row.
    bool truncated = false;
    bool inhibited = false;
    const std::uint64_t removals = live_->removals();
    StoreStatus s = find_unclaimed(query, buffer, accept_truncated, out, &truncated, &inhibited);
    if (s != StoreStatus::kOk) return s;
    if (inhibited) return StoreStatus::kGetInhibited;
    const std::int64_t seq = out->seq;
    LiveBoard::Claim claim = LiveBoard::Claim::kTaken;
    bool unchanged = false;
    // claimed() is a hint; claim() under the lock decides (invariant 1).
    if (!live_->claimed(seq)) {
      LiveBoard::Lock lock(*live_);
      claim = live_->claim(slot_, q.queue_id, seq);
      unchanged = live_->removals() == removals;
    }
    // A claim on a board that is gone keeps nobody off the message
    // (invariant 9).
    if (!boards_intact()) return board_gone();
    if (claim == LiveBoard::Claim::kNoRoom)
      return take_in_database(q, TakeMode::kRemovePending, connection_id_, buffer, accept_truncated,
                              out);
    if (claim == LiveBoard::Claim::kTaken) {
      if (query.exact_seq) return StoreStatus::kNoMessage;
      query.after = sql::position_after(*out);
      continue;
    }
    // Claimed: it is ours if it is still there.  The message was read
    // before the claim, and whoever removed it since let go of its claim
    // only afterwards, counting that on the board (invariant 6).
    bool gone = false;
    if (!unchanged) {
      s = guarded([&] {
        Rows r = db_.run(kStillAvailable.c_str(), Params().integer(seq));
        gone = !r.next();
        if (!gone) out->backout_count = static_cast<std::int32_t>(r.integer(0));
        return StoreStatus::kOk;
      });
    }
    if (s != StoreStatus::kOk || gone || truncated) drop_claim(q.queue_id, seq);
    if (s != StoreStatus::kOk) return s;
    if (gone) {
      if (query.exact_seq) return StoreStatus::kNoMessage;
      query.after = sql::position_after(*out);
      continue;
    }
    if (truncated) return StoreStatus::kTruncated;
    unit_.hold_claim({seq, q.queue_id, out->persistent});
    LiveBoard::Lock lock(*live_);
    out->depth_after += static_cast<std::int32_t>(live_->depth_change(q.queue_id));
    return StoreStatus::kOk;
  }
}

StoreStatus SqliteSession::remove_claimed(const MessageQuery& q, std::span<std::uint8_t> buffer,
                                          bool accept_truncated, FoundMessage* out) {
  // One transaction, whose durability must be chosen before it begins:
  // that of the last message seen on the queue, made good after the commit
  // when it was wrong.  Under the write lock nobody removes a message
  // meanwhile, so a claim on the board is all that keeps other getters off.
  const bool full_sync = persistence_hint(q.queue_id);
  std::int64_t seq = 0;  // the message claimed
  bool settled = false;
  bool no_room = false;
  StoreStatus status = guarded([&] {
    Transaction tx(db_, TxKind::kWrite, durability(full_sync));
    MessageQuery query = q;
    for (;;) {
      bool truncated = false;
      StoreStatus found = first_deliverable(query, buffer, accept_truncated, out, &truncated);
      if (found != StoreStatus::kOk) return found;
      LiveBoard::Claim claim = LiveBoard::Claim::kTaken;
      {
        // After the write lock (invariant 2).
        LiveBoard::Lock lock(*live_);
        claim = live_->claim(slot_, q.queue_id, out->seq);
      }
      if (!boards_intact()) return board_gone();
      if (claim == LiveBoard::Claim::kNoRoom) {
        no_room = true;
        return StoreStatus::kOk;
      }
      if (claim != LiveBoard::Claim::kClaimed) {
        // Claimed by another getter since it was read.
        if (query.exact_seq) return StoreStatus::kNoMessage;
        query.after = sql::position_after(*out);
        continue;
      }
      seq = out->seq;
      if (truncated) {
        StoreStatus refusal = queue_rows_.get_refusal(query.queue_id);
        return refusal != StoreStatus::kOk ? refusal : StoreStatus::kTruncated;
      }
      break;
    }
    remove_or_hold(q.hold, seq, out);
    if (StoreStatus counted = queue_rows_.count_get(q.queue_id, out); counted != StoreStatus::kOk)
      return counted;
    {
      // Settled before the commit that deletes the message (invariant 5).
      LiveBoard::Lock lock(*live_);
      if (!settled) live_->settle(slot_, q.queue_id, 1);
      settled = true;
      out->depth_after += static_cast<std::int32_t>(live_->depth_change(q.queue_id));
    }
    // The claim kept other getters off only while its board stood
    // (invariant 9).
    if (!boards_intact()) return board_gone();
    tx.commit();
    return StoreStatus::kOk;
  });
  // Dropped after the commit (invariants 5 and 6).
  if (seq != 0) {
    LiveBoard::Lock lock(*live_);
    if (!settled) live_->settle(slot_, q.queue_id, 1);
    live_->drop_claim(slot_, seq);
  }
  if (no_room)
    return take_in_database(q, TakeMode::kRemove, connection_id_, buffer, accept_truncated, out);
  if (status == StoreStatus::kOk || status == StoreStatus::kTruncated)
    persistent_hint_[q.queue_id] = out->persistent;
  if (status == StoreStatus::kOk && out->persistent && !out->held && !full_sync) {
    status = guarded([&] {
      make_durable();
      return StoreStatus::kOk;
    });
  }
  return status;
}

}  // namespace kxqm::sqlite
