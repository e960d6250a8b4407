// sqlite/messages.cpp: puts, gets, browses and units of work in the
// SQLite store.
//
// Depth is the count in the queue's row plus what uncommitted work on the
// live board adds (live_board.h).  The row's count moves in the same
// transaction as the messages: +1 for every message written (also as a row
// of state 1), -1 for every one removed (also into state 2), back again on
// backout.  SQLite lets one writer in at a time anyway, so the ledger that
// keeps competing getters of the server store apart stays empty here.
//
// Every put reserves its place under the board's lock after checking the
// queue's depth there, whether it is written at once (outside a unit of
// work: then the place is released after the commit) or kept in the
// session until its unit commits.  Every get claims its message on the
// board before it removes it or keeps it for its unit, so that getters
// never take each other's messages; a claim is settled before the commit
// that deletes its message and dropped after it.  The write lock of the
// database is always taken before the board's lock.
//
// Messages are numbered here, not by a sequence table that every put would
// write: one more than the greatest number in the table, and never less
// than the clock in microseconds times 1024.  So a number is never handed
// out twice, even after the queue ran empty, as long as the clock does not
// go back (and a store sees far fewer than 1024 puts in a microsecond).
//
// A statement that returns rows inside a transaction, or calls a function
// while it changes a row, would keep a journal of its own in case it fails
// half way, which costs an allocation of a page image and more each time;
// those here change one row, say "OR FAIL" and call no function, so that
// SQLite keeps none.
#include "store/sql/messages.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "store/sqlite/session.h"

namespace kxqm::sqlite {

using sql::Durability;
using sql::Params;
using sql::Rows;
using sql::Transaction;
using sql::TxKind;

using sql::bind_query;
using sql::candidate_sql;
using sql::expired;
using sql::read_candidate;
using sql::read_expired;

namespace {

// What a unit of work keeps in the session at most; beyond, its puts go
// into the database as rows of state 1.
constexpr std::size_t kHeldBytes = 1 << 20;
constexpr std::size_t kHeldPuts = 1000;

// What a get under syncpoint reads ahead at most (see ReadAhead).
constexpr std::size_t kReadAhead = 16;
constexpr std::size_t kReadAheadBytes = 64 * 1024;

// The least number the next message may have (see the top of this file).
std::int64_t seq_floor() {
  using namespace std::chrono;
  return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count() * 1024;
}

Durability durability(bool full_sync) {
  return full_sync ? Durability::kDurable : Durability::kLazy;
}

// The position just after a message, to look on from.
QueuePosition after(const FoundMessage& m) {
  return {m.priority, m.seq};
}

// Counts n puts on a queue's row and reads the delivery sequence they are
// ranked by; no row when the queue has gone.
constexpr const char* kAddToQueue =
    "UPDATE OR FAIL queues SET depth = depth + ?2, enqueued = enqueued + ?2,"
    " high_depth = CASE WHEN high_depth > depth + ?2 THEN high_depth ELSE depth + ?2 END"
    " WHERE id = ?1 RETURNING delivery_sequence";
constexpr const char* kTakeFromQueue =
    "UPDATE OR FAIL queues SET depth = depth - ?2, dequeued = dequeued + ?2 WHERE id = ?1";

// Gives up a reservation made on the board when it goes, unless kept:
// declared before a transaction, it goes after the commit or rollback.
class Reservation {
 public:
  Reservation(LiveBoard& board, int slot) : board_(board), slot_(slot) {}
  ~Reservation() {
    if (queue_ == 0) return;
    LiveBoard::Lock lock(board_);
    board_.release(slot_, queue_, 1);
  }
  // Reserves a place on the queue (under the board's lock); false when the
  // slot has no room.
  bool reserve(std::int64_t queue) {
    if (slot_ == LiveBoard::kNoSlot || !board_.reserve(slot_, queue, 1)) return false;
    queue_ = queue;
    return true;
  }

 private:
  LiveBoard& board_;
  int slot_;
  std::int64_t queue_ = 0;
};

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

StoreStatus SqliteSession::get_refusal(std::int64_t queue_id) {
  Rows r = db_.run("SELECT inhibit_get FROM queues WHERE id = ?1", Params().integer(queue_id));
  if (!r.next()) return StoreStatus::kNotFound;
  return r.integer(0) != 0 ? StoreStatus::kGetInhibited : StoreStatus::kOk;
}

// Puts.

bool SqliteSession::read_target(std::int64_t queue_id, PutTarget* t) {
  Rows r = db_.run(
      "SELECT inhibit_put, max_msg_length, depth, max_depth, def_priority, def_persistence,"
      " delivery_sequence, trigger_control, depth_high_event, depth_high_limit,"
      " service_interval_event, service_interval FROM queues WHERE id = ?1",
      Params().integer(queue_id));
  if (!r.next()) return false;
  read_target_row(r, t);
  return true;
}

bool SqliteSession::read_target_known(std::int64_t queue_id, PutTarget* t) {
  // Taken before the row is read: a commit in between makes the pair stale
  // at once, never wrongly current.
  const Database::CommitMark mark = database_->commit_mark();
  auto known = known_targets_.find(queue_id);
  if (known != known_targets_.end() && known->second.mark == mark) {
    *t = known->second.target;
    return true;
  }
  if (!read_target(queue_id, t)) {
    if (known != known_targets_.end()) known_targets_.erase(known);
    return false;
  }
  if (known != known_targets_.end())
    known->second = {*t, mark};
  else if (mark.valid)
    known_targets_.emplace(queue_id, KnownTarget{*t, mark});
  return true;
}

void SqliteSession::read_target_row(const Rows& r, PutTarget* t) {
  t->inhibit_put = r.integer(0) != 0;
  t->max_msg_length = r.integer(1);
  t->depth = r.integer(2);
  t->max_depth = r.integer(3);
  t->def_priority = static_cast<std::int32_t>(r.integer(4));
  t->def_persistence = static_cast<std::int32_t>(r.integer(5));
  t->delivery_sequence = r.integer(6);
  t->trigger_control = r.integer(7) != 0;
  t->depth_high_event = r.integer(8) != 0;
  t->depth_high_limit = static_cast<std::int32_t>(r.integer(9));
  t->service_interval_event = static_cast<std::int32_t>(r.integer(10));
  t->service_interval = static_cast<std::int32_t>(r.integer(11));
}

StoreStatus SqliteSession::admit(const NewMessage& m, const PutTarget& t, std::int64_t depth,
                                 PutResult* result) const {
  if (t.inhibit_put) return StoreStatus::kPutInhibited;
  if (t.max_msg_length < static_cast<std::int64_t>(m.data.size())) return StoreStatus::kTooBig;
  if (depth >= t.max_depth) return StoreStatus::kQueueFull;
  result->seq = 0;
  result->priority = m.priority < 0 ? t.def_priority : m.priority;
  result->persistent = m.persistence == 2 ? t.def_persistence == 1 : m.persistence == 1;
  result->depth_after = static_cast<std::int32_t>(depth + 1);
  result->max_depth = static_cast<std::int32_t>(t.max_depth);
  result->trigger_control = t.trigger_control;
  result->depth_high_event = t.depth_high_event;
  result->depth_high_limit = t.depth_high_limit;
  result->service_interval_event = t.service_interval_event;
  result->service_interval = t.service_interval;
  return StoreStatus::kOk;
}

void SqliteSession::insert_row(std::int64_t queue_id, std::int64_t state, std::int64_t owner,
                               std::int64_t delivery_sequence, std::int32_t priority,
                               bool persistent, const NewMessage& m) {
  static const std::string insert =
      "INSERT OR FAIL INTO messages(seq, queue_id, state, owner, rank, priority, persistent,"
      " msg_id, correl_id, expires_at, descriptor, data)"
      " VALUES(max(coalesce((SELECT max(seq) FROM messages), 0) + 1, ?1), ?2, ?3, ?4, " +
      sql::rank_sql("?5", "?6") + ", ?6, ?7, ?8, ?9, ?10, ?11, ?12)";
  Params p;
  p.integer(seq_floor()).integer(queue_id).integer(state);
  if (owner != 0)
    p.integer(owner);
  else
    p.null_integer();
  p.integer(delivery_sequence).integer(priority).integer(persistent ? 1 : 0);
  sql::bind_message(&p, m);
  db_.run(insert, p);
}

StoreStatus SqliteSession::put_message(const NewMessage& m, PutResult* result) {
  if (!sql::identifiers_valid(m)) return StoreStatus::kFailed;
  if (StoreStatus s = use_boards(); s != StoreStatus::kOk) return s;
  if (m.owner != 0 && on_board(m.owner) && !unit_in_database_) {
    if (held_puts_.size() < kHeldPuts &&
        held_bytes_ + m.data.size() + m.descriptor.size() <= kHeldBytes) {
      bool no_room = false;
      StoreStatus s = guarded([&] {
        LiveBoard::Lock lock(*live_);
        PutTarget t;
        if (!read_target_known(m.queue_id, &t)) return StoreStatus::kNotFound;
        StoreStatus admitted = admit(m, t, t.depth + live_->depth_change(m.queue_id), result);
        if (admitted != StoreStatus::kOk) return admitted;
        no_room = !live_->reserve(slot_, m.queue_id, 1);
        // Lost meanwhile: the place (if any) went with the board.
        return boards_intact() ? StoreStatus::kOk : board_gone();
      });
      if (s != StoreStatus::kOk || !no_room) {
        if (s == StoreStatus::kOk) {
          HeldPut h{m.queue_id,
                    result->priority,
                    result->persistent,
                    0,
                    m.expires_at_ms,
                    {},
                    {},
                    {m.descriptor.begin(), m.descriptor.end()},
                    {m.data.begin(), m.data.end()}};
          std::memcpy(h.msg_id, m.msg_id.data(), sizeof h.msg_id);
          std::memcpy(h.correl_id, m.correl_id.data(), sizeof h.correl_id);
          held_bytes_ += h.data.size() + h.descriptor.size();
          held_puts_.push_back(std::move(h));
        }
        return s;
      }
    }
    // The unit outgrows the session: what it holds goes into the database
    // first, so that its messages keep the order they were put in.
    StoreStatus s = guarded([&] {
      Transaction tx(db_, TxKind::kWrite, Durability::kLazy);
      write_held_puts_pending();
      tx.commit();
      return StoreStatus::kOk;
    });
    if (s != StoreStatus::kOk) return s;
    release_held_puts();
    unit_in_database_ = true;
  }
  return write_put(m, result);
}

StoreStatus SqliteSession::write_put(const NewMessage& m, PutResult* result) {
  const bool visible = m.owner == 0;
  // SQLite fixes the durability before the transaction begins.
  bool persistent = m.persistence == 1;
  if (visible && m.persistence == 2) {
    StoreStatus s = guarded([&] {
      PutTarget t;
      if (read_target_known(m.queue_id, &t)) persistent = t.def_persistence == 1;
      return StoreStatus::kOk;
    });
    if (s != StoreStatus::kOk) return s;
  }
  StoreStatus status = guarded([&] {
    Reservation reservation(*live_, slot_);
    Transaction tx(db_, TxKind::kWrite, durability(visible && persistent));
    std::optional<LiveBoard::Lock> lock(std::in_place, *live_);
    // The queue's row counts the message at once, and is read in the same
    // statement; a put the queue refuses rolls back.
    PutTarget t;
    std::int64_t high_depth = 0;
    {
      Rows r = db_.run(
          "UPDATE OR FAIL queues SET depth = depth + 1, enqueued = enqueued + 1 WHERE id = ?1"
          " RETURNING inhibit_put, max_msg_length, depth - 1, max_depth, def_priority,"
          " def_persistence, delivery_sequence, trigger_control, depth_high_event,"
          " depth_high_limit, service_interval_event, service_interval, high_depth",
          Params().integer(m.queue_id));
      if (!r.next()) return StoreStatus::kNotFound;
      read_target_row(r, &t);
      high_depth = r.integer(12);
    }
    StoreStatus admitted = admit(m, t, t.depth + live_->depth_change(m.queue_id), result);
    if (admitted != StoreStatus::kOk) return admitted;
    // With its place reserved the put lets go of the board; without, it
    // holds the board until it has committed.
    if (reservation.reserve(m.queue_id)) lock.reset();
    insert_row(m.queue_id, visible ? 0 : 1, m.owner, t.delivery_sequence, result->priority,
               result->persistent, m);
    result->seq = database_->last_insert_id();
    if (result->depth_after > high_depth)
      db_.run("UPDATE OR FAIL queues SET high_depth = ?2 WHERE id = ?1",
              Params().integer(m.queue_id).integer(result->depth_after));
    tx.commit();
    return StoreStatus::kOk;
  });
  if (status != StoreStatus::kOk) return status;
  persistent_hint_[m.queue_id] = result->persistent;
  if (visible) {
    announce(m.queue_id);
  } else if (m.owner == connection_id_) {
    unit_in_database_ = true;
  }
  return status;
}

void SqliteSession::write_held_puts_pending() {
  std::map<std::int64_t, std::int64_t> count;
  for (const HeldPut& h : held_puts_) ++count[h.queue_id];
  for (const auto& [queue, n] : count)
    db_.run("UPDATE OR FAIL queues SET depth = depth + ?2 WHERE id = ?1",
            Params().integer(queue).integer(n));
  for (const HeldPut& h : held_puts_) {
    NewMessage m;
    m.msg_id = h.msg_id;
    m.correl_id = h.correl_id;
    m.expires_at_ms = h.expires_at_ms;
    m.descriptor = h.descriptor;
    m.data = h.data;
    Rows q =
        db_.run("SELECT delivery_sequence FROM queues WHERE id = ?1", Params().integer(h.queue_id));
    if (!q.next()) continue;  // the queue went meanwhile, and its messages with it
    insert_row(h.queue_id, 1, connection_id_, q.integer(0), h.priority, h.persistent, m);
  }
}

void SqliteSession::release_held_puts() {
  {
    LiveBoard::Lock lock(*live_);
    for (const HeldPut& h : held_puts_) live_->release(slot_, h.queue_id, 1);
  }
  held_puts_.clear();
  held_bytes_ = 0;
}

// Gets and browses.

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
    StoreStatus refusal = get_refusal(q.queue_id);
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
      bind_query(&p, query);
      Rows r = db_.run(candidate_sql(query, false), p);
      if (!r.next()) {
        StoreStatus why = get_refusal(query.queue_id);
        return why == StoreStatus::kOk ? StoreStatus::kNoMessage : why;
      }
      *truncated = read_candidate(r, 0, buffer, accept_truncated, out);
    }
    const bool held = live_->claimed(out->seq);
    const bool gone_by = expired(*out, query.now_ms);
    if (!held && gone_by) out->expired_seen = true;
    if (!held && !gone_by) return StoreStatus::kOk;
    if (query.exact_seq) return StoreStatus::kNoMessage;
    query.after = after(*out);
  }
}

StoreStatus SqliteSession::count_get(std::int64_t queue_id, FoundMessage* out) {
  Rows r = db_.run(
      "UPDATE OR FAIL queues SET depth = depth - 1, dequeued = dequeued + 1"
      " WHERE id = ?1 AND inhibit_get = 0"
      " RETURNING depth, max_depth, depth_low_event, depth_low_limit,"
      " service_interval_event, service_interval",
      Params().integer(queue_id));
  if (!r.next()) {
    // Gets inhibited meanwhile, or the queue gone: the caller rolls back.
    StoreStatus why = get_refusal(queue_id);
    return why == StoreStatus::kOk ? StoreStatus::kFailed : why;
  }
  read_queue_after_get(r, out);
  return StoreStatus::kOk;
}

void SqliteSession::drop_claim(std::int64_t queue_id, std::int64_t seq) {
  LiveBoard::Lock lock(*live_);
  live_->settle(slot_, queue_id, 1);
  live_->drop_claim(slot_, seq);
}

void SqliteSession::keep_ahead(const Rows& r, std::size_t* bytes) {
  if (ahead_.count == kReadAhead || *bytes >= kReadAheadBytes) return;
  if (ahead_.messages.size() == ahead_.count) ahead_.messages.emplace_back();
  AheadMessage& m = ahead_.messages[ahead_.count++];
  read_candidate(r, 0, {}, true, &m.found);
  const auto data = r.bytes(6);
  m.data.assign(data.begin(), data.end());
  *bytes += m.found.descriptor.size() + data.size();
}

bool SqliteSession::next_read_ahead(const MessageQuery& query, std::span<std::uint8_t> buffer,
                                    bool accept_truncated, FoundMessage* out, bool* truncated,
                                    bool* inhibited) {
  if (ahead_.count == 0 || ahead_.queue_id != query.queue_id || ahead_.order != query.order ||
      !(ahead_.mark == database_->commit_mark()))
    return false;
  // From the first each time: a message claimed when last looked at may
  // have been given back since.
  for (std::size_t i = 0; i < ahead_.count; ++i) {
    const AheadMessage& m = ahead_.messages[i];
    if (live_->claimed(m.found.seq)) continue;
    if (expired(m.found, query.now_ms)) {
      out->expired_seen = true;
      continue;
    }
    const bool expired_seen = out->expired_seen;
    *out = m.found;
    out->expired_seen = expired_seen;
    const std::size_t n = std::min(m.data.size(), buffer.size());
    if (n > 0) std::memcpy(buffer.data(), m.data.data(), n);
    *truncated = m.data.size() > buffer.size() && !accept_truncated;
    *inhibited = ahead_.inhibited;
    out->depth_after = ahead_.queue_columns[0];
    out->max_depth = ahead_.queue_columns[1];
    out->depth_low_event = ahead_.queue_columns[2] != 0;
    out->depth_low_limit = ahead_.queue_columns[3];
    out->service_interval_event = ahead_.queue_columns[4];
    out->service_interval = ahead_.queue_columns[5];
    return true;
  }
  return false;
}

StoreStatus SqliteSession::take_claimed(const MessageQuery& q, std::span<std::uint8_t> buffer,
                                        bool accept_truncated, FoundMessage* out) {
  MessageQuery query = q;
  for (;;) {
    // The first message nobody holds, with its queue's row.
    bool truncated = false;
    bool inhibited = false;
    const std::uint64_t removals = live_->removals();
    StoreStatus s = guarded([&] {
      Params p;
      bind_query(&p, query);
      if (reads_ahead(query) &&
          next_read_ahead(query, buffer, accept_truncated, out, &truncated, &inhibited))
        return StoreStatus::kOk;
      // One statement passes over the messages that units of work hold
      // (this one's among them) and those that expired, which are never
      // delivered and left for discard_expired.  The rows it reads are
      // kept from the first, those passed over too (a message claimed now
      // may be given back without a commit); they belong to no queue until
      // the search has ended well.
      ahead_.count = 0;
      ahead_.queue_id = 0;
      const Database::CommitMark mark = database_->commit_mark();
      // Worth it for a unit that has got a message already, or whose last
      // unit got more than one; not for one get to a unit.
      const bool keep =
          reads_ahead(query) && mark.valid && (!held_claims_.empty() || last_unit_gets_ > 1);
      std::size_t kept_bytes = 0;
      Rows r = db_.run(sql::candidate_with_queue_sql(query), p);
      for (;;) {
        if (!r.next()) {
          StoreStatus why = get_refusal(query.queue_id);
          return why == StoreStatus::kOk ? StoreStatus::kNoMessage : why;
        }
        if (keep) keep_ahead(r, &kept_bytes);
        if (live_->claimed(r.integer(0))) continue;
        if (const std::int64_t expires = r.integer(4); expires > 0 && expires <= query.now_ms) {
          out->expired_seen = true;
          continue;
        }
        break;
      }
      truncated = read_candidate(r, 0, buffer, accept_truncated, out);
      const int at = sql::kCandidateColumnCount;
      inhibited = r.integer(at) != 0;
      out->depth_after = static_cast<std::int32_t>(r.integer(at + 1));
      out->max_depth = static_cast<std::int32_t>(r.integer(at + 2));
      out->depth_low_event = r.integer(at + 3) != 0;
      out->depth_low_limit = static_cast<std::int32_t>(r.integer(at + 4));
      out->service_interval_event = static_cast<std::int32_t>(r.integer(at + 5));
      out->service_interval = static_cast<std::int32_t>(r.integer(at + 6));
      if (!keep) return StoreStatus::kOk;
      // And the messages after it, for the next gets.
      ahead_.queue_id = query.queue_id;
      ahead_.order = query.order;
      ahead_.mark = mark;
      ahead_.inhibited = inhibited;
      for (int i = 0; i < 6; ++i)
        ahead_.queue_columns[i] = static_cast<std::int32_t>(r.integer(at + 1 + i));
      while (ahead_.count < kReadAhead && kept_bytes < kReadAheadBytes && r.next())
        keep_ahead(r, &kept_bytes);
      return StoreStatus::kOk;
    });
    if (s != StoreStatus::kOk) return s;
    if (inhibited) return StoreStatus::kGetInhibited;
    const std::int64_t seq = out->seq;
    LiveBoard::Claim claim = LiveBoard::Claim::kTaken;
    bool unchanged = false;
    if (!live_->claimed(seq)) {
      LiveBoard::Lock lock(*live_);
      claim = live_->claim(slot_, q.queue_id, seq);
      unchanged = live_->removals() == removals;
    }
    // A claim on a board that is gone keeps nobody off the message.
    if (!boards_intact()) return board_gone();
    if (claim == LiveBoard::Claim::kNoRoom)
      return take_in_database(q, TakeMode::kRemovePending, connection_id_, buffer, accept_truncated,
                              out);
    if (claim == LiveBoard::Claim::kTaken) {
      if (query.exact_seq) return StoreStatus::kNoMessage;
      query.after = after(*out);
      continue;
    }
    // Claimed: it is ours if it is still there.  The message was read
    // before the claim, and whoever removed it since let go of its claim
    // only afterwards, counting that on the board.
    bool gone = false;
    if (!unchanged) {
      s = guarded([&] {
        Rows r = db_.run("SELECT backout_count FROM messages WHERE seq = ?1 AND state = 0",
                         Params().integer(seq));
        gone = !r.next();
        if (!gone) out->backout_count = static_cast<std::int32_t>(r.integer(0));
        return StoreStatus::kOk;
      });
    }
    if (s != StoreStatus::kOk || gone || truncated) drop_claim(q.queue_id, seq);
    if (s != StoreStatus::kOk) return s;
    if (gone) {
      if (query.exact_seq) return StoreStatus::kNoMessage;
      query.after = after(*out);
      continue;
    }
    if (truncated) return StoreStatus::kTruncated;
    held_claims_.push_back({seq, q.queue_id, out->persistent});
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
        query.after = after(*out);
        continue;
      }
      seq = out->seq;
      if (truncated) {
        StoreStatus refusal = get_refusal(query.queue_id);
        return refusal != StoreStatus::kOk ? refusal : StoreStatus::kTruncated;
      }
      break;
    }
    remove_or_hold(q.hold, seq, out);
    if (StoreStatus counted = count_get(q.queue_id, out); counted != StoreStatus::kOk)
      return counted;
    {
      LiveBoard::Lock lock(*live_);
      if (!settled) live_->settle(slot_, q.queue_id, 1);
      settled = true;
      out->depth_after += static_cast<std::int32_t>(live_->depth_change(q.queue_id));
    }
    // The claim kept other getters off only while its board stood.
    if (!boards_intact()) return board_gone();
    tx.commit();
    return StoreStatus::kOk;
  });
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

StoreStatus SqliteSession::take_in_database(const MessageQuery& q, TakeMode mode,
                                            std::int64_t owner, std::span<std::uint8_t> buffer,
                                            bool accept_truncated, FoundMessage* out) {
  const bool full_sync = mode == TakeMode::kRemove && persistence_hint(q.queue_id);
  bool removed_persistent = false;
  StoreStatus status = guarded([&] {
    Transaction tx(db_, TxKind::kWrite, durability(full_sync));
    // Held until the commit, so that no claim on the board comes between.
    LiveBoard::Lock lock(*live_);
    bool truncated = false;
    StoreStatus found = first_deliverable(q, buffer, accept_truncated, out, &truncated);
    if (found != StoreStatus::kOk) return found;
    if (truncated) {
      StoreStatus refusal = get_refusal(q.queue_id);
      return refusal != StoreStatus::kOk ? refusal : StoreStatus::kTruncated;
    }
    if (mode == TakeMode::kRemove) {
      remove_or_hold(q.hold, out->seq, out);
    } else {
      db_.run("UPDATE messages SET state = 2, owner = ?2 WHERE seq = ?1",
              Params().integer(out->seq).integer(owner));
    }
    if (StoreStatus counted = count_get(q.queue_id, out); counted != StoreStatus::kOk)
      return counted;
    out->depth_after += static_cast<std::int32_t>(live_->depth_change(q.queue_id));
    removed_persistent = mode == TakeMode::kRemove && out->persistent && !out->held;
    // The board told which messages units of work hold only while it stood.
    if (!boards_intact()) return board_gone();
    tx.commit();
    live_->note_removal();
    return StoreStatus::kOk;
  });
  if (status == StoreStatus::kOk || status == StoreStatus::kTruncated) {
    persistent_hint_[q.queue_id] = out->persistent;
  }
  if (status == StoreStatus::kOk && mode == TakeMode::kRemovePending && owner == connection_id_)
    unit_in_database_ = true;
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
    db_.run("UPDATE OR FAIL messages SET state = 2, owner = ?2 WHERE seq = ?1",
            Params().integer(seq).integer(hold.owner));
  } else {
    db_.run("DELETE FROM messages WHERE seq = ?1", Params().integer(seq));
  }
}

void SqliteSession::read_queue_after_get(const Rows& r, FoundMessage* out) {
  out->depth_after = static_cast<std::int32_t>(r.integer(0));
  out->max_depth = static_cast<std::int32_t>(r.integer(1));
  out->depth_low_event = r.integer(2) != 0;
  out->depth_low_limit = static_cast<std::int32_t>(r.integer(3));
  out->service_interval_event = static_cast<std::int32_t>(r.integer(4));
  out->service_interval = static_cast<std::int32_t>(r.integer(5));
}

StoreStatus SqliteSession::discard_expired(std::int64_t queue_id, std::int64_t now_ms,
                                           std::int64_t hold, std::vector<ExpiredMessage>* out) {
  const std::size_t before = out->size();
  if (StoreStatus s = use_boards(); s != StoreStatus::kOk) return s;
  return guarded([&] {
    out->resize(before);  // a body run again after a failure starts afresh
    Transaction tx(db_, TxKind::kWrite, Durability::kLazy);
    // Held until the commit: a message a unit of work has claimed is not
    // available, expired or not, and no claim may come between.
    LiveBoard::Lock lock(*live_);
    std::vector<std::int64_t> seqs;
    {
      Rows r = db_.run(
          "SELECT seq, priority, persistent, descriptor, data FROM messages"
          " WHERE queue_id = ?1 AND state = 0 AND expires_at <= ?2",
          Params().integer(queue_id).integer(now_ms));
      while (r.next()) {
        if (live_->claimed(r.integer(0))) continue;
        seqs.push_back(r.integer(0));
        out->push_back(read_expired(r, 1));
      }
    }
    if (seqs.empty()) return StoreStatus::kOk;
    for (std::int64_t seq : seqs) {
      if (hold != 0) {
        db_.run("UPDATE OR FAIL messages SET state = 2, owner = ?2 WHERE seq = ?1",
                Params().integer(seq).integer(hold));
      } else {
        db_.run("DELETE FROM messages WHERE seq = ?1", Params().integer(seq));
      }
    }
    db_.run("UPDATE OR FAIL queues SET depth = depth - ?2 WHERE id = ?1",
            Params().integer(queue_id).integer(static_cast<std::int64_t>(seqs.size())));
    if (!boards_intact()) return board_gone();
    tx.commit();
    live_->note_removal();
    return StoreStatus::kOk;
  });
}

// Units of work.

StoreStatus SqliteSession::commit(std::int64_t owner) {
  // A unit whose puts and claims were on boards that are gone cannot be
  // kept: its messages may have gone to other getters meanwhile.
  if (StoreStatus s = use_boards(); s != StoreStatus::kOk) return s;
  if (unit_spoiled_ && owner == registered_id_) return StoreStatus::kFailed;
  const bool held = on_board(owner) && (!held_puts_.empty() || !held_claims_.empty());
  std::map<std::int64_t, std::int64_t> puts;    // per queue
  std::map<std::int64_t, std::int64_t> claims;  // per queue
  bool persistent = batch_recorded(owner);
  if (held) {
    for (const HeldPut& h : held_puts_) {
      ++puts[h.queue_id];
      persistent = persistent || h.persistent;
    }
    for (const HeldClaim& c : held_claims_) {
      ++claims[c.queue_id];
      persistent = persistent || c.persistent;
    }
  }
  std::set<std::int64_t> announced;
  bool settled = false;
  StoreStatus status = guarded([&] {
    announced.clear();
    bool in_database = !held || unit_in_database_;
    bool durable = persistent;
    if (in_database && !durable) {
      Rows r = db_.run("SELECT EXISTS(SELECT 1 FROM messages WHERE owner = ?1 AND persistent = 1)",
                       Params().integer(owner));
      r.next();
      durable = r.integer(0) != 0;
    }
    Transaction tx(db_, TxKind::kWrite, durability(durable));
    if (in_database) {
      Params p;
      p.integer(owner);
      {
        Rows r =
            db_.run("SELECT DISTINCT queue_id FROM messages WHERE owner = ?1 AND state = 1", p);
        while (r.next()) announced.insert(r.integer(0));
      }
      db_.run("UPDATE messages SET state = 0, owner = NULL WHERE owner = ?1 AND state = 1", p);
      db_.run("DELETE FROM messages WHERE owner = ?1 AND state = 2", p);
    }
    if (held) {
      // The held puts, on the queues that are still there, in the order
      // they were put.
      std::set<std::int64_t> gone;
      std::map<std::int64_t, std::int64_t> sequence;
      for (const auto& [queue, n] : puts) {
        Rows r = db_.run(kAddToQueue, Params().integer(queue).integer(n));
        if (!r.next()) {
          gone.insert(queue);
          continue;
        }
        sequence[queue] = r.integer(0);
        announced.insert(queue);
      }
      for (const HeldPut& h : held_puts_) {
        if (gone.count(h.queue_id)) continue;
        NewMessage m;
        m.msg_id = h.msg_id;
        m.correl_id = h.correl_id;
        m.expires_at_ms = h.expires_at_ms;
        m.descriptor = h.descriptor;
        m.data = h.data;
        insert_row(h.queue_id, 0, 0, sequence[h.queue_id], h.priority, h.persistent, m);
      }
      std::map<std::int64_t, std::int64_t> removed;
      for (const HeldClaim& c : held_claims_) {
        if (db_.run("DELETE FROM messages WHERE seq = ?1 AND state = 0", Params().integer(c.seq))
                .changed() == 1)
          ++removed[c.queue_id];
      }
      for (const auto& [queue, n] : removed)
        db_.run(kTakeFromQueue, Params().integer(queue).integer(n));
    }
    if (batch_recorded(owner)) commit_channel_rows(owner);
    if (held && !settled) {
      LiveBoard::Lock lock(*live_);
      for (const auto& [queue, n] : claims) live_->settle(slot_, queue, static_cast<int>(n));
      settled = true;
    }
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
    {
      LiveBoard::Lock lock(*live_);
      for (const auto& [queue, n] : puts) live_->release(slot_, queue, static_cast<int>(n));
      for (const HeldClaim& c : held_claims_) live_->drop_claim(slot_, c.seq);
    }
    held_puts_.clear();
    held_bytes_ = 0;
    last_unit_gets_ = held_claims_.size();
    held_claims_.clear();
  }
  if (owner == connection_id_) unit_in_database_ = false;
  batch_done(owner);
  for (std::int64_t q : announced) announce(q);
  return StoreStatus::kOk;
}

void SqliteSession::backout_rows(std::int64_t owner, std::vector<std::int64_t>* restored) {
  std::map<std::int64_t, std::int64_t> depth_change;
  Params p;
  p.integer(owner);
  {
    Rows r = db_.run(
        "SELECT queue_id, state, count(*) FROM messages WHERE owner = ?1 GROUP BY queue_id, state",
        p);
    while (r.next()) {
      std::int64_t queue = r.integer(0);
      std::int64_t n = r.integer(2);
      if (r.integer(1) == 2) {
        depth_change[queue] += n;
        restored->push_back(queue);
      } else {
        depth_change[queue] -= n;
      }
    }
  }
  db_.run("DELETE FROM messages WHERE owner = ?1 AND state = 1", p);
  db_.run(
      "UPDATE messages SET state = 0, owner = NULL, backout_count = backout_count + 1"
      " WHERE owner = ?1 AND state = 2",
      p);
  db_.run("DELETE FROM channel_batches WHERE owner = ?1", p);
  for (const auto& [queue, change] : depth_change) {
    db_.run("UPDATE queues SET depth = depth + ?2 WHERE id = ?1",
            Params().integer(queue).integer(change));
  }
}

StoreStatus SqliteSession::backout(std::int64_t owner) {
  // Backed out whatever became of the boards; a look first tells whether
  // the unit is spoiled.
  use_boards();
  if (unit_spoiled_ && owner == registered_id_) return backout_spoiled(owner);
  const bool held = on_board(owner) && (!held_puts_.empty() || !held_claims_.empty());
  std::vector<std::int64_t> restored;
  StoreStatus status = guarded([&] {
    restored.clear();
    Transaction tx(db_, TxKind::kWrite, Durability::kLazy);
    if (held) {
      std::vector<std::int64_t> seqs;
      for (const HeldClaim& c : held_claims_) {
        seqs.push_back(c.seq);
        restored.push_back(c.queue_id);
      }
      count_backouts(seqs);
    }
    if (!held || unit_in_database_) backout_rows(owner, &restored);
    tx.commit();
    return StoreStatus::kOk;
  });
  if (status != StoreStatus::kOk) return status;
  if (held) {
    {
      LiveBoard::Lock lock(*live_);
      for (const HeldPut& h : held_puts_) live_->release(slot_, h.queue_id, 1);
      for (const HeldClaim& c : held_claims_) {
        live_->settle(slot_, c.queue_id, 1);
        live_->drop_claim(slot_, c.seq);
      }
    }
    held_puts_.clear();
    held_bytes_ = 0;
    last_unit_gets_ = held_claims_.size();
    held_claims_.clear();
  }
  if (owner == connection_id_) unit_in_database_ = false;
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
    for (const HeldClaim& c : held_claims_) {
      seqs.push_back(c.seq);
      restored.push_back(c.queue_id);
    }
    count_backouts(seqs);
    backout_rows(owner, &restored);
    tx.commit();
    return StoreStatus::kOk;
  });
  if (status != StoreStatus::kOk) return status;
  held_puts_.clear();
  held_bytes_ = 0;
  held_claims_.clear();
  last_unit_gets_ = 0;
  unit_in_database_ = false;
  unit_spoiled_ = false;
  // The next call takes a slot again.
  renew_due_ = true;
  batch_done(owner);
  for (std::int64_t q : restored) announce(q);
  return StoreStatus::kOk;
}

}  // namespace kxqm::sqlite
