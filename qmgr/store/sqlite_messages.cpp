// sqlite_messages.cpp: puts, gets, browses and units of work in the
// SQLite store.
//
// Depth is kept as a counter in the queue's row and moves in the same
// transaction as the messages: +1 for every put (also under syncpoint), -1
// for every get (also under syncpoint), back again on backout.  It therefore
// always equals the number of rows in state 0 or 1.  SQLite lets one writer
// in at a time anyway, so the ledger that keeps competing getters of the
// server store apart stays empty here.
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
#include <chrono>
#include <map>
#include <string>

#include "store/message_sql.h"
#include "store/sqlite_session.h"

namespace kxqm::sqlite {

using sql::Durability;
using sql::Params;
using sql::Rows;
using sql::Transaction;
using sql::TxKind;

using sql::bind_message;
using sql::bind_query;
using sql::candidate_sql;
using sql::expired;
using sql::read_candidate;

namespace {

// The least number the next message may have (see the top of this file).
std::int64_t seq_floor() {
  using namespace std::chrono;
  return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count() * 1024;
}

Durability durability(bool full_sync) {
  return full_sync ? Durability::kDurable : Durability::kLazy;
}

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

StoreStatus SqliteSession::put_message(const NewMessage& m, PutResult* result) {
  static const std::string insert =
      "INSERT OR FAIL INTO messages(seq, queue_id, state, owner, rank, priority, persistent, "
      "msg_id,"
      " correl_id, expires_at, descriptor, data)"
      " VALUES(max(coalesce((SELECT max(seq) FROM messages), 0) + 1, ?1), ?2, ?3, ?4, " +
      sql::rank_sql("?5", "?6") + ", ?6, ?7, ?8, ?9, ?10, ?11, ?12)";
  if (!sql::identifiers_valid(m)) return StoreStatus::kFailed;
  const bool visible = m.owner == 0;
  bool full_sync =
      visible && (m.persistence == 1 || (m.persistence == 2 && persistence_hint(m.queue_id)));
  StoreStatus status = guarded([&] {
    Transaction tx(db_, TxKind::kWrite, durability(full_sync));
    std::int32_t def_priority = 0;
    std::int32_t def_persistence = 0;
    std::int64_t delivery_sequence = 0;
    {
      Rows r = db_.run(
          "UPDATE OR FAIL queues SET depth = depth + 1, enqueued = enqueued + 1,"
          " high_depth = CASE WHEN high_depth > depth THEN high_depth ELSE depth + 1 END"
          " WHERE id = ?1 AND inhibit_put = 0"
          " AND depth < max_depth AND max_msg_length >= ?2"
          " RETURNING def_priority, def_persistence, depth, max_depth, trigger_control,"
          " depth_high_event, depth_high_limit, delivery_sequence",
          Params().integer(m.queue_id).integer(static_cast<std::int64_t>(m.data.size())));
      if (r.next()) {
        def_priority = static_cast<std::int32_t>(r.integer(0));
        def_persistence = static_cast<std::int32_t>(r.integer(1));
        result->depth_after = static_cast<std::int32_t>(r.integer(2));
        result->max_depth = static_cast<std::int32_t>(r.integer(3));
        result->trigger_control = r.integer(4) != 0;
        result->depth_high_event = r.integer(5) != 0;
        result->depth_high_limit = static_cast<std::int32_t>(r.integer(6));
        delivery_sequence = r.integer(7);
      } else {
        Rows why = db_.run(
            "SELECT inhibit_put, max_msg_length, depth, max_depth FROM queues WHERE id = ?1",
            Params().integer(m.queue_id));
        if (!why.next()) return StoreStatus::kNotFound;
        if (why.integer(0) != 0) return StoreStatus::kPutInhibited;
        if (why.integer(1) < static_cast<std::int64_t>(m.data.size())) return StoreStatus::kTooBig;
        return StoreStatus::kQueueFull;
      }
    }
    result->priority = m.priority < 0 ? def_priority : m.priority;
    result->persistent = m.persistence == 2 ? def_persistence == 1 : m.persistence == 1;
    Params p;
    p.integer(seq_floor()).integer(m.queue_id).integer(visible ? 0 : 1);
    if (visible)
      p.null_integer();
    else
      p.integer(m.owner);
    p.integer(delivery_sequence).integer(result->priority).integer(result->persistent ? 1 : 0);
    bind_message(&p, m);
    db_.run(insert, p);
    result->seq = database_->last_insert_id();
    tx.commit();
    return StoreStatus::kOk;
  });
  if (status != StoreStatus::kOk) return status;
  persistent_hint_[m.queue_id] = result->persistent;
  if (visible) {
    if (result->persistent && !full_sync)
      status = guarded([&] {
        make_durable();
        return StoreStatus::kOk;
      });
    announce(m.queue_id);
  }
  return status;
}

StoreStatus SqliteSession::get_refusal(std::int64_t queue_id) {
  Rows r = db_.run("SELECT inhibit_get FROM queues WHERE id = ?1", Params().integer(queue_id));
  if (!r.next()) return StoreStatus::kNotFound;
  return r.integer(0) != 0 ? StoreStatus::kGetInhibited : StoreStatus::kOk;
}

StoreStatus SqliteSession::take_message(const MessageQuery& q, TakeMode mode, std::int64_t owner,
                                        std::span<std::uint8_t> buffer, bool accept_truncated,
                                        FoundMessage* out) {
  const bool browse = mode == TakeMode::kBrowse;
  const bool full_sync = mode == TakeMode::kRemove && persistence_hint(q.queue_id);
  bool removed_persistent = false;
  StoreStatus status = guarded([&] {
    Transaction tx(db_, browse ? TxKind::kRead : TxKind::kWrite, durability(full_sync));
    MessageQuery query = q;
    bool removed_expired = false;
    for (;;) {
      bool found = false;
      bool is_expired = false;
      StoreStatus verdict = StoreStatus::kOk;
      {
        Params p;
        bind_query(&p, query);
        Rows r = db_.run(candidate_sql(query, false), p);
        if (r.next()) {
          found = true;
          if (read_candidate(r, 0, buffer, accept_truncated, out))
            verdict = StoreStatus::kTruncated;
          is_expired = expired(*out, query.now_ms);
        }
      }
      if (!found) {
        if (removed_expired) tx.commit();
        StoreStatus why = get_refusal(query.queue_id);
        return why == StoreStatus::kOk ? StoreStatus::kNoMessage : why;
      }
      if (is_expired) {
        // Expired: never delivered.  A get removes it; a browse steps over it.
        if (!browse) {
          db_.run("DELETE FROM messages WHERE seq = ?1", Params().integer(out->seq));
          db_.run("UPDATE queues SET depth = depth - 1 WHERE id = ?1",
                  Params().integer(query.queue_id));
          removed_expired = true;
        }
        if (query.exact_seq) {
          if (!browse) tx.commit();
          return StoreStatus::kNoMessage;
        }
        if (browse) query.after = QueuePosition{out->priority, out->seq};
        continue;
      }
      // A browse only reads, so it asks here whether gets are allowed; a
      // get learns it from the depth update below.
      if (browse || verdict != StoreStatus::kOk) {
        StoreStatus refusal = get_refusal(query.queue_id);
        if (refusal != StoreStatus::kOk) return refusal;
      }
      if (verdict != StoreStatus::kOk) return verdict;
      break;
    }
    if (!browse) {
      if (mode == TakeMode::kRemove) {
        db_.run("DELETE FROM messages WHERE seq = ?1", Params().integer(out->seq));
      } else {
        db_.run("UPDATE messages SET state = 2, owner = ?2 WHERE seq = ?1",
                Params().integer(out->seq).integer(owner));
      }
      {
        Rows r = db_.run(
            "UPDATE OR FAIL queues SET depth = depth - 1, dequeued = dequeued + 1"
            " WHERE id = ?1 AND inhibit_get = 0"
            " RETURNING depth, max_depth, depth_low_event, depth_low_limit",
            Params().integer(q.queue_id));
        if (!r.next()) {
          // Gets inhibited meanwhile, or the queue gone: roll back.
          StoreStatus why = get_refusal(q.queue_id);
          return why == StoreStatus::kOk ? StoreStatus::kFailed : why;
        }
        out->depth_after = static_cast<std::int32_t>(r.integer(0));
        out->max_depth = static_cast<std::int32_t>(r.integer(1));
        out->depth_low_event = r.integer(2) != 0;
        out->depth_low_limit = static_cast<std::int32_t>(r.integer(3));
      }
      removed_persistent = mode == TakeMode::kRemove && out->persistent;
    }
    tx.commit();
    return StoreStatus::kOk;
  });
  if (status == StoreStatus::kOk || status == StoreStatus::kTruncated) {
    persistent_hint_[q.queue_id] = out->persistent;
  }
  if (status == StoreStatus::kOk && removed_persistent && !full_sync) {
    status = guarded([&] {
      make_durable();
      return StoreStatus::kOk;
    });
  }
  return status;
}

StoreStatus SqliteSession::commit(std::int64_t owner) {
  std::vector<std::int64_t> queues;
  StoreStatus status = guarded([&] {
    queues.clear();
    bool persistent;
    {
      Rows r = db_.run("SELECT EXISTS(SELECT 1 FROM messages WHERE owner = ?1 AND persistent = 1)",
                       Params().integer(owner));
      r.next();
      persistent = r.integer(0) != 0;
    }
    // A channel's batch record is kept as surely as the messages it names.
    Transaction tx(db_, TxKind::kWrite, durability(persistent || batch_recorded(owner)));
    {
      Rows r = db_.run("SELECT DISTINCT queue_id FROM messages WHERE owner = ?1 AND state = 1",
                       Params().integer(owner));
      while (r.next()) queues.push_back(r.integer(0));
    }
    Params p;
    p.integer(owner);
    db_.run("UPDATE messages SET state = 0, owner = NULL WHERE owner = ?1 AND state = 1", p);
    db_.run("DELETE FROM messages WHERE owner = ?1 AND state = 2", p);
    if (batch_recorded(owner)) commit_channel_rows(owner);
    tx.commit();
    batch_done(owner);
    return StoreStatus::kOk;
  });
  if (status == StoreStatus::kOk)
    for (std::int64_t q : queues) announce(q);
  return status;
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
  std::vector<std::int64_t> restored;
  StoreStatus status = guarded([&] {
    restored.clear();
    Transaction tx(db_, TxKind::kWrite, Durability::kLazy);
    backout_rows(owner, &restored);
    tx.commit();
    batch_done(owner);
    return StoreStatus::kOk;
  });
  if (status == StoreStatus::kOk)
    for (std::int64_t q : restored) announce(q);
  return status;
}

}  // namespace kxqm::sqlite
