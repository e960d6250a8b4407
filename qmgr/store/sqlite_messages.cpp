// sqlite_messages.cpp: puts, gets, browses and units of work in the
// SQLite store.
//
// Depth is kept as a counter in the queue's row and moves in the same
// transaction as the messages: +1 for every put (also under syncpoint), -1
// for every get (also under syncpoint), back again on backout.  It therefore
// always equals the number of rows in state 0 or 1.
#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <string>

#include "store/sqlite_session.h"

namespace kxqm::sqlite {

using sql::Durability;
using sql::Params;
using sql::Rows;
using sql::Transaction;
using sql::TxKind;

namespace {

constexpr std::size_t kIdLength = 24;

bool all_zero(std::span<const std::uint8_t> bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; });
}

enum class Position { kAny, kAfter, kExact };

// The candidate query for one combination of order, selectors and position.
// Parameters: ?1 queue, ?2 message id, ?3 correlation id, ?4 priority and
// ?5 sequence number of the position.
std::string candidate_sql(DeliveryOrder order, bool by_msg_id, bool by_correl_id, Position pos) {
  // An identifier picks out a message or two, so its index beats walking
  // the queue in delivery order (which the planner would rather do).
  std::string sql =
      "SELECT seq, priority, persistent, backout_count, expires_at, descriptor, data"
      " FROM messages";
  if (by_msg_id) {
    sql += " INDEXED BY messages_by_msg_id";
  } else if (by_correl_id) {
    sql += " INDEXED BY messages_by_correl_id";
  }
  sql += " WHERE queue_id = ?1 AND state = 0";
  if (by_msg_id) sql += " AND msg_id = ?2";
  if (by_correl_id) sql += " AND correl_id = ?3";
  if (pos == Position::kExact) sql += " AND seq = ?5";
  if (pos == Position::kAfter) {
    sql += order == DeliveryOrder::kPriority
               ? " AND (priority < ?4 OR (priority = ?4 AND seq > ?5))"
               : " AND seq > ?5";
  }
  sql += order == DeliveryOrder::kPriority ? " ORDER BY priority DESC, seq" : " ORDER BY seq";
  return sql + " LIMIT 1";
}

const char* candidate_query(const MessageQuery& q) {
  static const auto table = [] {
    std::array<std::string, 24> t;
    for (int o = 0; o < 2; ++o)
      for (int m = 0; m < 2; ++m)
        for (int c = 0; c < 2; ++c)
          for (int p = 0; p < 3; ++p)
            t[static_cast<std::size_t>(((o * 2 + m) * 2 + c) * 3 + p)] =
                candidate_sql(o ? DeliveryOrder::kArrival : DeliveryOrder::kPriority, m, c,
                              static_cast<Position>(p));
    return t;
  }();
  int o = q.order == DeliveryOrder::kArrival ? 1 : 0;
  int m = q.msg_id ? 1 : 0;
  int c = q.correl_id ? 1 : 0;
  int p = q.exact_seq ? 2 : (q.after ? 1 : 0);
  return table[static_cast<std::size_t>(((o * 2 + m) * 2 + c) * 3 + p)].c_str();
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
  if (m.msg_id.size() != kIdLength || m.correl_id.size() != kIdLength) return StoreStatus::kFailed;
  const bool visible = m.owner == 0;
  bool full_sync =
      visible && (m.persistence == 1 || (m.persistence == 2 && persistence_hint(m.queue_id)));
  StoreStatus status = guarded([&] {
    Transaction tx(db_, TxKind::kWrite, durability(full_sync));
    std::int32_t def_priority = 0;
    std::int32_t def_persistence = 0;
    {
      Rows r = db_.run(
          "UPDATE queues SET depth = depth + 1, enqueued = enqueued + 1,"
          " high_depth = max(high_depth, depth + 1) WHERE id = ?1 AND inhibit_put = 0"
          " AND depth < max_depth AND max_msg_length >= ?2"
          " RETURNING def_priority, def_persistence, depth, max_depth, trigger_control,"
          " depth_high_event, depth_high_limit, service_interval_event, service_interval",
          Params().integer(m.queue_id).integer(static_cast<std::int64_t>(m.data.size())));
      if (r.next()) {
        def_priority = static_cast<std::int32_t>(r.integer(0));
        def_persistence = static_cast<std::int32_t>(r.integer(1));
        result->depth_after = static_cast<std::int32_t>(r.integer(2));
        result->max_depth = static_cast<std::int32_t>(r.integer(3));
        result->trigger_control = r.integer(4) != 0;
        result->depth_high_event = r.integer(5) != 0;
        result->depth_high_limit = static_cast<std::int32_t>(r.integer(6));
        result->service_interval_event = static_cast<std::int32_t>(r.integer(7));
        result->service_interval = static_cast<std::int32_t>(r.integer(8));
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
    p.integer(m.queue_id).integer(visible ? 0 : 1);
    if (visible)
      p.null_integer();
    else
      p.integer(m.owner);
    p.integer(result->priority).integer(result->persistent ? 1 : 0).bytes(m.msg_id);
    if (all_zero(m.correl_id))
      p.null_bytes();
    else
      p.bytes(m.correl_id);
    if (m.expires_at_ms > 0)
      p.integer(m.expires_at_ms);
    else
      p.null_integer();
    p.bytes(m.descriptor).bytes(m.data);
    db_.run(
        "INSERT INTO messages(queue_id, state, owner, priority, persistent, msg_id, correl_id,"
        " expires_at, descriptor, data) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)",
        p);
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
    out->expired_seen = false;
    for (;;) {
      bool found = false;
      bool expired = false;
      StoreStatus verdict = StoreStatus::kOk;
      {
        Params p;
        p.integer(query.queue_id);
        if (query.msg_id)
          p.bytes({query.msg_id, kIdLength});
        else
          p.null_bytes();
        if (query.correl_id)
          p.bytes({query.correl_id, kIdLength});
        else
          p.null_bytes();
        p.integer(query.after ? query.after->priority : 0);
        p.integer(query.exact_seq ? *query.exact_seq : (query.after ? query.after->seq : 0));
        Rows r = db_.run(candidate_query(query), p);
        if (r.next()) {
          found = true;
          out->seq = r.integer(0);
          out->priority = static_cast<std::int32_t>(r.integer(1));
          out->persistent = r.integer(2) != 0;
          out->backout_count = static_cast<std::int32_t>(r.integer(3));
          out->expires_at_ms = r.is_null(4) ? 0 : r.integer(4);
          expired = out->expires_at_ms > 0 && out->expires_at_ms <= query.now_ms;
          if (!expired) {
            auto descriptor = r.bytes(5);
            out->descriptor.assign(descriptor.begin(), descriptor.end());
            auto data = r.bytes(6);
            out->data_length = static_cast<std::int64_t>(data.size());
            std::size_t n = std::min(data.size(), buffer.size());
            if (n > 0) std::memcpy(buffer.data(), data.data(), n);
            if (data.size() > buffer.size() && !accept_truncated) verdict = StoreStatus::kTruncated;
          }
        }
      }
      if (!found) {
        StoreStatus why = get_refusal(query.queue_id);
        return why == StoreStatus::kOk ? StoreStatus::kNoMessage : why;
      }
      if (expired) {
        // Expired: never delivered, and left for discard_expired.
        out->expired_seen = true;
        if (query.exact_seq) return StoreStatus::kNoMessage;
        query.after = QueuePosition{out->priority, out->seq};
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
            "UPDATE queues SET depth = depth - 1, dequeued = dequeued + 1"
            " WHERE id = ?1 AND inhibit_get = 0"
            " RETURNING depth, max_depth, depth_low_event, depth_low_limit,"
            " service_interval_event, service_interval",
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
        out->service_interval_event = static_cast<std::int32_t>(r.integer(4));
        out->service_interval = static_cast<std::int32_t>(r.integer(5));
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
    Transaction tx(db_, TxKind::kWrite, durability(persistent));
    {
      Rows r = db_.run("SELECT DISTINCT queue_id FROM messages WHERE owner = ?1 AND state = 1",
                       Params().integer(owner));
      while (r.next()) queues.push_back(r.integer(0));
    }
    Params p;
    p.integer(owner);
    db_.run("UPDATE messages SET state = 0, owner = NULL WHERE owner = ?1 AND state = 1", p);
    db_.run("DELETE FROM messages WHERE owner = ?1 AND state = 2", p);
    commit_channel_rows(owner);
    tx.commit();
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
    return StoreStatus::kOk;
  });
  if (status == StoreStatus::kOk)
    for (std::int64_t q : restored) announce(q);
  return status;
}

}  // namespace kxqm::sqlite
