// sqlite/puts.cpp: puts in the SQLite store.
//
// Every put reserves its place under the board's lock after checking the
// queue's depth there (invariant 3 of live_board.h), whether it is held in
// the session until its unit of work commits (unit_of_work.h) or written
// at once as a row, available or put pending; a row's place is released
// after the commit that wrote it (invariant 4).
//
// Messages are numbered here, not by a sequence table that every put would
// write: one more than the greatest number in the table, and never less
// than the clock in microseconds times 1024.  So a number is never handed
// out twice, even after the queue ran empty, as long as the clock does not
// go back (and a store sees far fewer than 1024 puts in a microsecond).
#include <chrono>
#include <cstring>
#include <optional>
#include <string>

#include "store/sql/messages.h"
#include "store/sqlite/session.h"

namespace kxqm::sqlite {

namespace {

// The least number the next message may have (see the top of this file).
std::int64_t seq_floor() {
  using namespace std::chrono;
  return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count() * 1024;
}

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

void SqliteSession::insert_row(std::int64_t queue_id, MessageState state, std::int64_t owner,
                               std::int64_t delivery_sequence, std::int32_t priority,
                               bool persistent, const NewMessage& m) {
  static const std::string insert =
      "INSERT OR FAIL INTO messages(seq, queue_id, state, owner, rank, priority, persistent,"
      " msg_id, correl_id, expires_at, descriptor, data)"
      " VALUES(max(coalesce((SELECT max(seq) FROM messages), 0) + 1, ?1), ?2, ?3, ?4, " +
      sql::rank_sql("?5", "?6") + ", ?6, ?7, ?8, ?9, ?10, ?11, ?12)";
  Params p;
  p.integer(seq_floor()).integer(queue_id).integer(sql::value_of(state));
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
  if (m.owner != 0 && on_board(m.owner)) {
    if (unit_.may_hold(m)) {
      bool no_room = false;
      StoreStatus s = hold_put(m, result, &no_room);
      if (s != StoreStatus::kOk || !no_room) return s;
    }
    // The unit outgrows the session or its slot, or has spilled already (a
    // get found no room for its claim): what it holds goes into the
    // database first, so that its messages keep the order they were put
    // in.
    if (!unit_.puts().empty()) {
      if (StoreStatus s = spill_held_puts(); s != StoreStatus::kOk) return s;
    }
  }
  return write_put(m, result);
}

StoreStatus SqliteSession::hold_put(const NewMessage& m, PutResult* result, bool* no_room) {
  StoreStatus s = guarded([&] {
    // The depth is checked and the place reserved in one step (invariant 3).
    LiveBoard::Lock lock(*live_);
    PutTarget t;
    if (!queue_rows_.read_target_known(m.queue_id, &t)) return StoreStatus::kNotFound;
    StoreStatus admitted = admit(m, t, t.depth + live_->depth_change(m.queue_id), result);
    if (admitted != StoreStatus::kOk) return admitted;
    *no_room = !live_->reserve(slot_, m.queue_id, 1);
    // Lost meanwhile: the place (if any) went with the board.
    return boards_intact() ? StoreStatus::kOk : board_gone();
  });
  if (s != StoreStatus::kOk || *no_room) return s;
  HeldPut h{m.queue_id,
            result->priority,
            result->persistent,
            m.expires_at_ms,
            {},
            {},
            {m.descriptor.begin(), m.descriptor.end()},
            {m.data.begin(), m.data.end()}};
  std::memcpy(h.msg_id, m.msg_id.data(), sizeof h.msg_id);
  std::memcpy(h.correl_id, m.correl_id.data(), sizeof h.correl_id);
  unit_.hold_put(std::move(h));
  return StoreStatus::kOk;
}

StoreStatus SqliteSession::spill_held_puts() {
  StoreStatus s = guarded([&] {
    Transaction tx(db_, TxKind::kWrite, Durability::kLazy);
    for (const auto& [queue, n] : unit_.puts_by_queue()) queue_rows_.change_depth(queue, n);
    for (const HeldPut& h : unit_.puts()) {
      const std::optional<std::int64_t> sequence = queue_rows_.delivery_sequence(h.queue_id);
      if (!sequence) continue;  // the queue went meanwhile, and its messages with it
      insert_row(h.queue_id, MessageState::kPutPending, connection_id_, *sequence, h.priority,
                 h.persistent, h.message());
    }
    tx.commit();
    return StoreStatus::kOk;
  });
  if (s != StoreStatus::kOk) return s;
  // Their places stay reserved until the rows are committed (invariant 4).
  {
    LiveBoard::Lock lock(*live_);
    for (const HeldPut& h : unit_.puts()) live_->release(slot_, h.queue_id, 1);
  }
  unit_.spill_puts();
  return StoreStatus::kOk;
}

StoreStatus SqliteSession::write_put(const NewMessage& m, PutResult* result) {
  const bool visible = m.owner == 0;
  // SQLite fixes the durability before the transaction begins.
  bool persistent = m.persistence == 1;
  if (visible && m.persistence == 2) {
    StoreStatus s = guarded([&] {
      PutTarget t;
      if (queue_rows_.read_target_known(m.queue_id, &t)) persistent = t.def_persistence == 1;
      return StoreStatus::kOk;
    });
    if (s != StoreStatus::kOk) return s;
  }
  StoreStatus status = guarded([&] {
    // Released after the commit or rollback (invariant 4).
    Reservation reservation(*live_, slot_);
    // The write lock, then the board's (invariant 2).
    Transaction tx(db_, TxKind::kWrite, durability(visible && persistent));
    std::optional<LiveBoard::Lock> lock(std::in_place, *live_);
    // The queue's row counts the message at once, and is read in the same
    // statement; a put the queue refuses rolls back.
    PutTarget t;
    std::int64_t high_depth = 0;
    if (!queue_rows_.count_put(m.queue_id, &t, &high_depth)) return StoreStatus::kNotFound;
    StoreStatus admitted = admit(m, t, t.depth + live_->depth_change(m.queue_id), result);
    if (admitted != StoreStatus::kOk) return admitted;
    // With its place reserved the put lets go of the board; without, it
    // holds the board until it has committed, so that no other put takes
    // the place it counted on (invariant 3).
    if (reservation.reserve(m.queue_id)) lock.reset();
    insert_row(m.queue_id, visible ? MessageState::kAvailable : MessageState::kPutPending, m.owner,
               t.delivery_sequence, result->priority, result->persistent, m);
    result->seq = database_->last_insert_id();
    if (result->depth_after > high_depth)
      queue_rows_.raise_high_depth(m.queue_id, result->depth_after);
    tx.commit();
    return StoreStatus::kOk;
  });
  if (status != StoreStatus::kOk) return status;
  persistent_hint_[m.queue_id] = result->persistent;
  if (visible) {
    announce(m.queue_id);
  } else if (m.owner == connection_id_) {
    unit_.spill();
  }
  return status;
}

}  // namespace kxqm::sqlite
