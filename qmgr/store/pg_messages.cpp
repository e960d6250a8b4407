// pg_messages.cpp: puts, gets, browses, units of work and wake-ups in the
// PostgreSQL store.
//
// Each of put, get, commit and backout is one statement, so one round trip
// and one transaction of its own: the queue's row (its depth counter) is
// locked for that statement only.  Depth moves as in the SQLite store: +1
// for every put (also under syncpoint), -1 for every get (also under
// syncpoint) and for every expired message discarded, back again on backout;
// it always equals the number of rows in state 0 or 1.
//
// A statement that keeps a persistent message (or ends a unit of work that
// holds one, or a channel's batch record) commits durably; the others set
// synchronous_commit off for their own transaction, like the embedded
// store's lighter sync for non-persistent work.  A persistent message put
// or got outside a unit of work takes two statements on a registered
// connection: the first, which holds the queue's row, does the work as if
// under syncpoint and does not wait for the disk; the second, durable one
// touches only the message.  So competing putters and getters never wait
// for each other's disk writes; should the server go down in between, the
// connection breaks and recovery backs the half-done step out.  Locks are taken in one
// order everywhere: message rows first, queue rows after, several queue
// rows in the order of their ids.
#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "store/pg_session.h"

namespace kxqm::pg {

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

// Makes the statement's transaction wait for the disk when durable holds,
// and not otherwise.
constexpr const char* kDurableWhen =
    "set_config('synchronous_commit', CASE WHEN %s THEN current_setting('synchronous_commit')"
    " ELSE 'off' END, true)";

std::string durable_when(const std::string& condition) {
  std::string s = kDurableWhen;
  s.replace(s.find("%s"), 2, condition);
  return s;
}

// $1 queue, $2 data length, $3 priority (-1: the queue's default), $4
// persistence (0 no, 1 yes, 2 the queue's default), $5 state, $6 owner, $7
// message id, $8 correlation id, $9 expiry, $10 descriptor, $11 data, $12
// the prefix of notification channels, $13 the connection that holds a
// persistent message put outside a unit of work until it is finished (null:
// finish it in this statement).  The last column tells whether it must be
// finished.
const std::string& put_sql() {
  static const std::string sql =
      "WITH q AS (UPDATE queues SET depth = depth + 1, enqueued = enqueued + 1,"
      " high_depth = greatest(high_depth, depth + 1)"
      " WHERE id = $1 AND inhibit_put = 0 AND depth < max_depth AND max_msg_length >= $2"
      " RETURNING def_priority, def_persistence, depth, max_depth, trigger_control,"
      " depth_high_event, depth_high_limit, service_interval_event, service_interval),"
      " r0 AS (SELECT q.*, CASE WHEN $3 < 0 THEN q.def_priority ELSE $3 END AS priority,"
      " (CASE WHEN $4 = 2 THEN CASE WHEN q.def_persistence = 1 THEN 1 ELSE 0 END"
      " WHEN $4 = 1 THEN 1 ELSE 0 END)::bigint AS persistent FROM q),"
      " r AS (SELECT r0.*, (r0.persistent = 1 AND $5 = 0 AND $13 IS NOT NULL) AS two_step FROM r0),"
      " m AS (INSERT INTO messages(queue_id, state, owner, priority, persistent, msg_id,"
      " correl_id, expires_at, descriptor, data)"
      " SELECT $1, CASE WHEN r.two_step THEN 1 ELSE $5 END,"
      " CASE WHEN r.two_step THEN $13 ELSE $6 END,"
      " r.priority, r.persistent, $7, $8, $9, $10, $11 FROM r RETURNING seq)"
      " SELECT m.seq, r.priority, r.persistent, r.depth, r.max_depth, r.trigger_control,"
      " r.depth_high_event, r.depth_high_limit, " +
      durable_when("r.persistent = 1 AND $5 = 0 AND NOT r.two_step") +
      ", (SELECT count(*) FROM (SELECT pg_notify($12 || $1::text, $1::text)"
      " WHERE $5 = 0 AND NOT r.two_step) n), r.two_step::integer,"
      " r.service_interval_event, r.service_interval"
      " FROM r, m";
  return sql;
}

enum class Position { kAny, kAfter, kExact };

// The statement of a get or browse for one combination of order,
// selectors and position.  Parameters: $1 queue, $2 message id, $3
// correlation id, $4 priority and $5 sequence number of the position, $6
// now, $7 what a get does (0 remove, 1 hide until commit, 3 remove unless
// persistent, else hide until finished), $8 owner, $9 buffer length, $10
// whether a truncated message is taken anyway.
//
// A get claims the first available message that no other getter holds,
// and takes it unless gets are inhibited or it does not fit; whatever it
// did, one row comes back telling it (none if the queue is gone).  A
// browse only reads.  Both pass over expired messages (never delivered)
// and tell in the last column whether the queue holds any, for
// discard_expired.
std::string take_sql(bool browse, DeliveryOrder order, bool by_msg_id, bool by_correl_id,
                     Position pos) {
  std::string candidate =
      "SELECT seq, priority, persistent, backout_count, expires_at, descriptor, data"
      " FROM messages WHERE queue_id = $1 AND state = 0 AND (expires_at IS NULL OR expires_at > "
      "$6)";
  if (by_msg_id) candidate += " AND msg_id = $2";
  if (by_correl_id) candidate += " AND correl_id = $3";
  if (pos == Position::kExact) candidate += " AND seq = $5";
  if (pos == Position::kAfter) {
    candidate += order == DeliveryOrder::kPriority
                     ? " AND (priority < $4 OR (priority = $4 AND seq > $5))"
                     : " AND seq > $5";
  }
  candidate += order == DeliveryOrder::kPriority ? " ORDER BY priority DESC, seq" : " ORDER BY seq";
  candidate += " LIMIT 1";
  const std::string expired =
      "(EXISTS (SELECT 1 FROM messages WHERE queue_id = $1 AND state = 0"
      " AND expires_at <= $6))::integer";
  if (browse) {
    return "WITH c AS (" + candidate +
           "), g AS (SELECT inhibit_get FROM queues WHERE id = $1)"
           " SELECT g.inhibit_get, c.seq, c.priority, c.persistent, c.backout_count,"
           " c.expires_at, c.descriptor, c.data, NULL::bigint, NULL::bigint, NULL::bigint,"
           " NULL::bigint, 0::bigint, NULL::text, NULL::bigint, NULL::bigint, " +
           expired + " FROM g LEFT JOIN c ON true";
  }
  return "WITH c AS (" + candidate +
         " FOR UPDATE SKIP LOCKED),"
         " g AS (SELECT inhibit_get FROM queues WHERE id = $1),"
         " ok AS (SELECT c.seq, c.persistent FROM c, g WHERE g.inhibit_get = 0"
         " AND (octet_length(c.data) <= $9 OR $10 = 1)),"
         " d AS (DELETE FROM messages WHERE seq IN"
         " (SELECT seq FROM ok WHERE $7 = 0 OR ($7 = 3 AND persistent = 0))),"
         " p AS (UPDATE messages SET state = 2, owner = $8 WHERE seq IN"
         " (SELECT seq FROM ok WHERE $7 = 1 OR ($7 = 3 AND persistent = 1))),"
         " u AS (UPDATE queues SET depth = depth - (SELECT count(*) FROM ok),"
         " dequeued = dequeued + (SELECT count(*) FROM ok)"
         " WHERE id = $1 AND EXISTS (SELECT 1 FROM ok)"
         " RETURNING depth, max_depth, depth_low_event, depth_low_limit, service_interval_event,"
         " service_interval)"
         " SELECT g.inhibit_get, c.seq, c.priority, c.persistent, c.backout_count, c.expires_at,"
         " c.descriptor, c.data, u.depth, u.max_depth, u.depth_low_event, u.depth_low_limit,"
         " (SELECT count(*) FROM ok), " +
         durable_when("$7 = 0 AND c.persistent = 1 AND EXISTS (SELECT 1 FROM ok)") +
         ", u.service_interval_event, u.service_interval, " + expired +
         " FROM g LEFT JOIN c ON true LEFT JOIN u ON true";
}

const std::string& take_query(const MessageQuery& q, bool browse) {
  static const auto table = [] {
    std::array<std::string, 48> t;
    for (int b = 0; b < 2; ++b)
      for (int o = 0; o < 2; ++o)
        for (int m = 0; m < 2; ++m)
          for (int c = 0; c < 2; ++c)
            for (int p = 0; p < 3; ++p)
              t[static_cast<std::size_t>((((b * 2 + o) * 2 + m) * 2 + c) * 3 + p)] =
                  take_sql(b, o ? DeliveryOrder::kArrival : DeliveryOrder::kPriority, m, c,
                           static_cast<Position>(p));
    return t;
  }();
  int b = browse ? 1 : 0;
  int o = q.order == DeliveryOrder::kArrival ? 1 : 0;
  int m = q.msg_id ? 1 : 0;
  int c = q.correl_id ? 1 : 0;
  int p = q.exact_seq ? 2 : (q.after ? 1 : 0);
  return table[static_cast<std::size_t>((((b * 2 + o) * 2 + m) * 2 + c) * 3 + p)];
}

// $1 owner, $2 the prefix of notification channels.  Pending puts become
// available (and are announced), pending gets are deleted, and channel
// batches recorded in the unit of work replace their channels' last ones.
const std::string& commit_sql() {
  static const std::string sql =
      "WITH a AS (UPDATE messages SET state = 0, owner = NULL WHERE owner = $1 AND state = 1"
      " RETURNING queue_id, persistent),"
      " r AS (DELETE FROM messages WHERE owner = $1 AND state = 2 RETURNING persistent),"
      " old AS (DELETE FROM channel_batches WHERE state = 0 AND channel IN"
      " (SELECT channel FROM channel_batches WHERE owner = $1)),"
      " cb AS (UPDATE channel_batches SET state = 0, owner = NULL WHERE owner = $1 RETURNING 1),"
      " n AS (SELECT pg_notify($2 || queue_id::text, queue_id::text)"
      " FROM (SELECT DISTINCT queue_id FROM a) s)"
      " SELECT (SELECT count(*) FROM n), " +
      durable_when(
          "EXISTS (SELECT 1 FROM a WHERE persistent = 1) OR"
          " EXISTS (SELECT 1 FROM r WHERE persistent = 1) OR EXISTS (SELECT 1 FROM cb)");
  return sql;
}

// $1 owner, $2 the prefix of notification channels.  Pending puts are
// deleted, pending gets come back (counted as backed out, and announced),
// depths move back.
constexpr const char* kBackoutSql =
    "WITH del AS (DELETE FROM messages WHERE owner = $1 AND state = 1 RETURNING queue_id),"
    " res AS (UPDATE messages SET state = 0, owner = NULL, backout_count = backout_count + 1"
    " WHERE owner = $1 AND state = 2 RETURNING queue_id),"
    " cb AS (DELETE FROM channel_batches WHERE owner = $1),"
    " ch AS (SELECT queue_id, sum(change)::bigint AS change FROM"
    " (SELECT queue_id, -1 AS change FROM del UNION ALL SELECT queue_id, 1 FROM res) s"
    " GROUP BY queue_id),"
    " lk AS (SELECT id FROM queues WHERE id IN (SELECT queue_id FROM ch) ORDER BY id"
    " FOR NO KEY UPDATE),"
    " u AS (UPDATE queues q SET depth = q.depth + ch.change FROM ch, lk"
    " WHERE q.id = ch.queue_id AND lk.id = q.id RETURNING q.id),"
    " n AS (SELECT pg_notify($2 || queue_id::text, queue_id::text)"
    " FROM (SELECT DISTINCT queue_id FROM res) s)"
    " SELECT (SELECT count(*) FROM u), (SELECT count(*) FROM n)";

}  // namespace

StoreStatus PgSession::put_message(const NewMessage& m, PutResult* result) {
  if (m.msg_id.size() != kIdLength || m.correl_id.size() != kIdLength) return StoreStatus::kFailed;
  const bool visible = m.owner == 0;
  take_notifications();
  return guarded([&] {
    Params p;
    p.integer(m.queue_id).integer(static_cast<std::int64_t>(m.data.size())).integer(m.priority);
    p.integer(m.persistence).integer(visible ? 0 : 1);
    if (visible)
      p.null_integer();
    else
      p.integer(m.owner);
    p.bytes(m.msg_id);
    if (all_zero(m.correl_id))
      p.null_bytes();
    else
      p.bytes(m.correl_id);
    if (m.expires_at_ms > 0)
      p.integer(m.expires_at_ms);
    else
      p.null_integer();
    p.bytes(m.descriptor).bytes(m.data).name(channel_prefix_);
    const std::int64_t holder = visible ? finishing_connection() : 0;
    if (holder > 0)
      p.integer(holder);
    else
      p.null_integer();
    Rows r = db_.run(put_sql(), p);
    if (!r.next()) {
      Rows why =
          db_.run("SELECT inhibit_put, max_msg_length, depth, max_depth FROM queues WHERE id = $1",
                  Params().integer(m.queue_id));
      if (!why.next()) return StoreStatus::kNotFound;
      if (why.integer(0) != 0) return StoreStatus::kPutInhibited;
      if (why.integer(1) < static_cast<std::int64_t>(m.data.size())) return StoreStatus::kTooBig;
      return StoreStatus::kQueueFull;
    }
    result->seq = r.integer(0);
    result->priority = static_cast<std::int32_t>(r.integer(1));
    result->persistent = r.integer(2) != 0;
    result->depth_after = static_cast<std::int32_t>(r.integer(3));
    result->max_depth = static_cast<std::int32_t>(r.integer(4));
    result->trigger_control = r.integer(5) != 0;
    result->depth_high_event = r.integer(6) != 0;
    result->depth_high_limit = static_cast<std::int32_t>(r.integer(7));
    result->service_interval_event = static_cast<std::int32_t>(r.integer(11));
    result->service_interval = static_cast<std::int32_t>(r.integer(12));
    if (r.integer(10) == 0) return StoreStatus::kOk;
    Rows done = db_.run(
        "WITH m AS (UPDATE messages SET state = 0, owner = NULL"
        " WHERE seq = $1 AND owner = $2 AND state = 1 RETURNING queue_id)"
        " SELECT (SELECT count(*) FROM (SELECT pg_notify($3 || queue_id::text, queue_id::text)"
        " FROM m) n)",
        Params().integer(result->seq).integer(holder).name(channel_prefix_));
    return done.next() && done.integer(0) == 1 ? StoreStatus::kOk : StoreStatus::kFailed;
  });
}

StoreStatus PgSession::take_message(const MessageQuery& q, TakeMode mode, std::int64_t owner,
                                    std::span<std::uint8_t> buffer, bool accept_truncated,
                                    FoundMessage* out) {
  const bool browse = mode == TakeMode::kBrowse;
  out->expired_seen = false;
  return guarded([&] {
    Params p;
    p.integer(q.queue_id);
    if (q.msg_id)
      p.bytes({q.msg_id, kIdLength});
    else
      p.null_bytes();
    if (q.correl_id)
      p.bytes({q.correl_id, kIdLength});
    else
      p.null_bytes();
    p.integer(q.after ? q.after->priority : 0);
    p.integer(q.exact_seq ? *q.exact_seq : (q.after ? q.after->seq : 0));
    // A removing get of a registered connection finishes persistent
    // messages in a second statement (see the top of this file).
    const bool two_step = mode == TakeMode::kRemove && owner > 0 && own_connections_.count(owner);
    p.integer(q.now_ms).integer(mode == TakeMode::kRemove ? (two_step ? 3 : 0) : 1).integer(owner);
    p.integer(static_cast<std::int64_t>(buffer.size())).integer(accept_truncated ? 1 : 0);
    Rows r = db_.run(take_query(q, browse), p);
    if (!r.next()) return StoreStatus::kNotFound;
    out->expired_seen = r.integer(16) != 0;
    const bool inhibited = r.integer(0) != 0;
    if (r.is_null(1)) return inhibited ? StoreStatus::kGetInhibited : StoreStatus::kNoMessage;
    out->seq = r.integer(1);
    out->priority = static_cast<std::int32_t>(r.integer(2));
    out->persistent = r.integer(3) != 0;
    out->backout_count = static_cast<std::int32_t>(r.integer(4));
    out->expires_at_ms = r.is_null(5) ? 0 : r.integer(5);
    auto descriptor = r.bytes(6);
    out->descriptor.assign(descriptor.begin(), descriptor.end());
    auto data = r.bytes(7);
    out->data_length = static_cast<std::int64_t>(data.size());
    std::size_t n = std::min(data.size(), buffer.size());
    if (n > 0) std::memcpy(buffer.data(), data.data(), n);
    if (inhibited) return StoreStatus::kGetInhibited;
    if (data.size() > buffer.size() && !accept_truncated) return StoreStatus::kTruncated;
    if (browse) return StoreStatus::kOk;
    if (r.integer(12) != 1 || r.is_null(8)) return StoreStatus::kFailed;
    out->depth_after = static_cast<std::int32_t>(r.integer(8));
    out->max_depth = static_cast<std::int32_t>(r.integer(9));
    out->depth_low_event = r.integer(10) != 0;
    out->depth_low_limit = static_cast<std::int32_t>(r.integer(11));
    out->service_interval_event = static_cast<std::int32_t>(r.integer(14));
    out->service_interval = static_cast<std::int32_t>(r.integer(15));
    if (!two_step || !out->persistent) return StoreStatus::kOk;
    Rows done = db_.run("DELETE FROM messages WHERE seq = $1 AND owner = $2 AND state = 2",
                        Params().integer(out->seq).integer(owner));
    return done.changed() == 1 ? StoreStatus::kOk : StoreStatus::kFailed;
  });
}

StoreStatus PgSession::commit(std::int64_t owner) {
  take_notifications();
  return guarded([&] {
    db_.run(commit_sql(), Params().integer(owner).name(channel_prefix_));
    return StoreStatus::kOk;
  });
}

void PgSession::backout_rows(std::int64_t owner) {
  db_.run(kBackoutSql, Params().integer(owner).name(channel_prefix_));
}

StoreStatus PgSession::backout(std::int64_t owner) {
  take_notifications();
  return guarded([&] {
    // Nothing of a unit of work that is undone needs to survive a crash:
    // its rows would be backed out again.
    Transaction tx(db_, TxKind::kWrite, Durability::kLazy);
    backout_rows(owner);
    tx.commit();
    return StoreStatus::kOk;
  });
}

}  // namespace kxqm::pg
