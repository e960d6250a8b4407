// pg/messages.cpp: puts, gets, browses and units of work in the PostgreSQL
// store.
//
// Each of put, get, commit and backout is one statement, so one round trip
// and one transaction of its own.  Depth is the queue row's count less the
// ledger's (sql/schema.h): a put adds 1 to the queue's row, which it holds
// for its statement only, so that two puts never both take a queue's last
// place; a get adds 1 to what its own connection has taken, in its own row
// of the ledger, so competing getters never wait for each other on any
// row but the message each one claims (FOR UPDATE SKIP LOCKED).  A put
// reads the ledger as its statement began: what a get is just removing may
// make the queue look fuller than it is, never emptier.  What makes depth
// rise again (a backout) goes through the queue's row.
//
// A statement that keeps a persistent message (or ends a unit of work that
// holds one, or a channel's batch record) commits durably; the others set
// synchronous_commit off for their own transaction, like the embedded
// store's lighter sync for non-persistent work.  A persistent message put
// outside a unit of work takes two statements on a registered connection:
// the first, which holds the queue's row, puts it as if under syncpoint and
// does not wait for the disk; the second, durable one touches only the
// message.  So competing putters never wait for each other's disk writes;
// should the server go down in between, the connection breaks and recovery
// backs the half-done put out.  Locks are taken in one order everywhere:
// message rows first, queue rows after, several queue rows in the order of
// their ids.
#include "store/sql/messages.h"

#include <array>
#include <string>

#include "store/pg/session.h"

namespace kxqm::pg {

using sql::Durability;
using sql::Params;
using sql::Rows;
using sql::Transaction;
using sql::TxKind;

namespace {

// Makes the statement's transaction wait for the disk when condition
// holds, and not otherwise.
std::string durable_when(const std::string& condition) {
  return "set_config('synchronous_commit', CASE WHEN " + condition +
         " THEN current_setting('synchronous_commit') ELSE 'off' END, true)";
}

// $1 queue, $2 data length, $3 priority (-1: the queue's default), $4
// persistence (0 no, 1 yes, 2 the queue's default), $5 state, $6 owner, $7
// message id, $8 correlation id, $9 expiry, $10 descriptor, $11 data, $12
// the prefix of notification channels, $13 the connection that holds a
// persistent message put outside a unit of work until it is finished (null:
// finish it in this statement).  The last column tells whether it must be
// finished.  A message made available at once is announced only when a
// session waits for the queue: the count of waiters is read from the
// queue's row as this statement holds it (session.h says why no waiter
// is missed).
const std::string& put_sql() {
  static const std::string sql =
      "WITH t AS (SELECT coalesce(sum(taken), 0)::bigint AS taken FROM ledger WHERE queue_id = $1),"
      " q AS (UPDATE queues SET depth = depth + 1, enqueued = enqueued + 1,"
      " high_depth = greatest(high_depth, depth + 1 - t.taken) FROM t"
      " WHERE id = $1 AND inhibit_put = 0 AND max_msg_length >= $2 AND depth - t.taken < max_depth"
      " RETURNING def_priority, def_persistence, delivery_sequence, depth - t.taken AS depth_after,"
      " max_depth, trigger_control, depth_high_event, depth_high_limit, service_interval_event,"
      " service_interval, waiters),"
      " r AS (SELECT q.*, CASE WHEN $3 < 0 THEN q.def_priority ELSE $3 END AS priority,"
      " (CASE WHEN $4 = 2 THEN CASE WHEN q.def_persistence = 1 THEN 1 ELSE 0 END"
      " WHEN $4 = 1 THEN 1 ELSE 0 END)::bigint AS persistent,"
      " ($4 = 1 OR ($4 = 2 AND q.def_persistence = 1)) AND $5 = 0 AND $13 IS NOT NULL AS two_step"
      " FROM q),"
      " m AS (INSERT INTO messages(queue_id, state, owner, rank, priority, persistent, msg_id,"
      " correl_id, expires_at, descriptor, data)"
      " SELECT $1, CASE WHEN r.two_step THEN 1 ELSE $5 END,"
      " CASE WHEN r.two_step THEN $13 ELSE $6 END, " +
      sql::rank_sql("r.delivery_sequence", "r.priority") +
      ", r.priority, r.persistent, $7, $8, $9, $10, $11 FROM r RETURNING seq)"
      " SELECT m.seq, r.priority, r.persistent, r.depth_after, r.max_depth, r.trigger_control,"
      " r.depth_high_event, r.depth_high_limit, r.two_step::integer, r.service_interval_event,"
      " r.service_interval, " +
      durable_when("r.persistent = 1 AND $5 = 0 AND NOT r.two_step") +
      ", CASE WHEN $5 = 0 AND NOT r.two_step AND r.waiters > 0"
      " THEN pg_notify($12 || $1::text, $1::text) END"
      " FROM r, m";
  return sql;
}

// The second statement of a persistent put outside a unit of work: $1
// seq, $2 the holding connection, $3 the prefix of notification channels.
constexpr const char* kFinishPutSql =
    "WITH m AS (UPDATE messages SET state = 0, owner = NULL"
    " WHERE seq = $1 AND owner = $2 AND state = 1 RETURNING queue_id)"
    " SELECT pg_notify($3 || queue_id::text, queue_id::text) FROM m";

// A get that takes the first message it may have, or nothing: it claims
// the candidate (FOR UPDATE SKIP LOCKED), and removes it (claim false) or
// hides it in the unit of work of $7 (claim true) only if it fits, has not
// expired and gets are allowed; its connection's ledger row counts it.  A
// removing get leaves a message that its hold rule holds ($10 the byte of
// the descriptor, $11 the bits; 0: none) for take_message to hold.
// Parameters: $1 to $5 those of the candidate, $6 now, $7 owner, $8 buffer
// length, $9 whether a truncated message is taken anyway.  The row
// returned holds the candidate's columns, then the queue's depth after,
// maximum depth and depth-low switch and limit.
std::string take_sql(const MessageQuery& q, bool claim) {
  const std::string condition =
      " WHERE seq = (" + sql::candidate_text(q, true, "seq") +
      ") AND (octet_length(data) <= $8 OR $9 = 1) AND (expires_at IS NULL OR expires_at > $6)"
      " AND (SELECT inhibit_get FROM queues WHERE id = $1) = 0";
  const std::string not_held =
      " AND CASE WHEN $11 = 0 OR octet_length(descriptor) <= $10 THEN true"
      " ELSE (get_byte(descriptor, $10::integer) & $11::integer) = 0 END";
  const std::string take = claim ? "UPDATE messages SET state = 2, owner = $7" + condition
                                 : "DELETE FROM messages" + condition + not_held;
  return "WITH d AS (" + take + " RETURNING " + sql::kCandidateColumns +
         "),"
         " l AS (INSERT INTO ledger(queue_id, connection_id, taken, got) SELECT $1, $7, 1, 1 FROM d"
         " ON CONFLICT (queue_id, connection_id)"
         " DO UPDATE SET taken = ledger.taken + 1, got = ledger.got + 1)"
         " SELECT d.*, CASE WHEN q.depth_low_event <> 0 THEN q.depth - 1 -"
         " coalesce((SELECT sum(taken) FROM ledger WHERE queue_id = $1), 0)::bigint END,"
         " q.max_depth, q.depth_low_event, q.depth_low_limit, q.service_interval_event,"
         " q.service_interval, " +
         durable_when(claim ? "false" : "d.persistent = 1") + " FROM d, queues q WHERE q.id = $1";
}

const std::string& take_query(const MessageQuery& q, bool claim) {
  // One statement for every combination of candidate and mode; the
  // candidate's statement is the shared one's text, so index by it.
  static const auto table = [] {
    std::array<std::string, 48> t;
    std::uint8_t id[24] = {};
    for (int c = 0; c < 2; ++c)
      for (int o = 0; o < 2; ++o)
        for (int m = 0; m < 2; ++m)
          for (int r = 0; r < 2; ++r)
            for (int p = 0; p < 3; ++p) {
              MessageQuery query;
              query.order = o ? DeliveryOrder::kArrival : DeliveryOrder::kPriority;
              query.msg_id = m ? id : nullptr;
              query.correl_id = r ? id : nullptr;
              if (p == 1) query.after = QueuePosition{};
              if (p == 2) query.exact_seq = 0;
              t[static_cast<std::size_t>((((c * 2 + o) * 2 + m) * 2 + r) * 3 + p)] =
                  take_sql(query, c != 0);
            }
    return t;
  }();
  int c = claim ? 1 : 0;
  int o = q.order == DeliveryOrder::kArrival ? 1 : 0;
  int m = q.msg_id ? 1 : 0;
  int r = q.correl_id ? 1 : 0;
  int p = q.exact_seq ? 2 : (q.after ? 1 : 0);
  return table[static_cast<std::size_t>((((c * 2 + o) * 2 + m) * 2 + r) * 3 + p)];
}

// $1 owner, $2 the prefix of notification channels.  Pending puts become
// available (and are announced), pending gets are deleted.
const std::string& commit_sql() {
  static const std::string sql =
      "WITH a AS (UPDATE messages SET state = 0, owner = NULL WHERE owner = $1 AND state = 1"
      " RETURNING queue_id, persistent),"
      " r AS (DELETE FROM messages WHERE owner = $1 AND state = 2 RETURNING persistent),"
      " n AS (SELECT pg_notify($2 || queue_id::text, queue_id::text)"
      " FROM (SELECT DISTINCT queue_id FROM a) s)"
      " SELECT (SELECT count(*) FROM n), " +
      durable_when(
          "EXISTS (SELECT 1 FROM a WHERE persistent = 1) OR"
          " EXISTS (SELECT 1 FROM r WHERE persistent = 1)");
  return sql;
}

// $1 owner.  Pending puts are deleted, which lowers depth (in the owner's
// ledger row); pending gets come back (counted as backed out, and
// announced), which raises it again (in the queues' rows).
constexpr const char* kBackoutSql =
    "WITH del AS (DELETE FROM messages WHERE owner = $1 AND state = 1 RETURNING queue_id),"
    " res AS (UPDATE messages SET state = 0, owner = NULL, backout_count = backout_count + 1"
    " WHERE owner = $1 AND state = 2 RETURNING queue_id),"
    " cb AS (DELETE FROM channel_batches WHERE owner = $1),"
    " dn AS (INSERT INTO ledger(queue_id, connection_id, taken, got)"
    " SELECT queue_id, $1, count(*), 0 FROM del GROUP BY queue_id"
    " ON CONFLICT (queue_id, connection_id) DO UPDATE SET taken = ledger.taken + EXCLUDED.taken),"
    " up AS (SELECT queue_id, count(*) AS n FROM res GROUP BY queue_id),"
    " lk AS (SELECT id FROM queues WHERE id IN (SELECT queue_id FROM up) ORDER BY id"
    " FOR NO KEY UPDATE),"
    " u AS (UPDATE queues q SET depth = q.depth + up.n FROM up, lk"
    " WHERE q.id = up.queue_id AND lk.id = q.id)"
    " SELECT queue_id FROM up";

}  // namespace

StoreStatus PgSession::put_message(const NewMessage& m, PutResult* result) {
  if (!sql::identifiers_valid(m)) return StoreStatus::kFailed;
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
    sql::bind_message(&p, m);
    p.name(channel_prefix_);
    const std::int64_t holder = visible ? finishing_connection() : 0;
    if (holder > 0)
      p.integer(holder);
    else
      p.null_integer();
    bool finish = false;
    {
      Rows r = db_.run(put_sql(), p);
      if (!r.next()) {
        Rows why = db_.run("SELECT inhibit_put, max_msg_length FROM queues WHERE id = $1",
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
      finish = r.integer(8) != 0;
      result->service_interval_event = static_cast<std::int32_t>(r.integer(9));
      result->service_interval = static_cast<std::int32_t>(r.integer(10));
    }
    if (!finish) return StoreStatus::kOk;
    Rows done =
        db_.run(kFinishPutSql, Params().integer(result->seq).integer(holder).name(channel_prefix_));
    return done.next() ? StoreStatus::kOk : StoreStatus::kFailed;
  });
}

StoreStatus PgSession::take_message(const MessageQuery& q, TakeMode mode, std::int64_t owner,
                                    std::span<std::uint8_t> buffer, bool accept_truncated,
                                    FoundMessage* out) {
  const bool browse = mode == TakeMode::kBrowse;
  out->expired_seen = false;
  out->held = false;
  return guarded([&] {
    MessageQuery query = q;
    // Set when the candidate is one to hold: it is then claimed for the
    // hold owner by its number, and should another getter take it first
    // the search goes on from resume.
    bool hold = false;
    MessageQuery resume;
    for (;;) {
      if (!browse) {
        Params p;
        sql::bind_query(&p, query);
        p.integer(query.now_ms).integer(hold ? q.hold.owner : owner);
        p.integer(static_cast<std::int64_t>(buffer.size())).integer(accept_truncated ? 1 : 0);
        p.integer(static_cast<std::int64_t>(q.hold.offset)).integer(q.hold.owner ? q.hold.mask : 0);
        Rows r = db_.run(take_query(query, hold || mode == TakeMode::kRemovePending), p);
        if (r.next()) {
          out->held = hold;
          sql::read_candidate(r, 0, buffer, true, out);
          const int at = sql::kCandidateColumnCount;
          out->depth_after = static_cast<std::int32_t>(r.integer(at));
          out->max_depth = static_cast<std::int32_t>(r.integer(at + 1));
          out->depth_low_event = r.integer(at + 2) != 0;
          out->depth_low_limit = static_cast<std::int32_t>(r.integer(at + 3));
          out->service_interval_event = static_cast<std::int32_t>(r.integer(at + 4));
          out->service_interval = static_cast<std::int32_t>(r.integer(at + 5));
          return StoreStatus::kOk;
        }
        if (hold) {
          hold = false;
          query = resume;
          continue;
        }
      }
      // Nothing taken: the queue is gone, gets are inhibited, it has no
      // message for us, or its first one has expired or does not fit.
      bool inhibited = false;
      {
        Rows why = db_.run("SELECT inhibit_get FROM queues WHERE id = $1",
                           Params().integer(query.queue_id));
        if (!why.next()) return StoreStatus::kNotFound;
        inhibited = why.integer(0) != 0;
      }
      Params p;
      sql::bind_query(&p, query);
      Rows c = db_.run(sql::candidate_sql(query, !browse), p);
      if (!c.next()) return inhibited ? StoreStatus::kGetInhibited : StoreStatus::kNoMessage;
      const bool truncated = sql::read_candidate(c, 0, buffer, accept_truncated, out);
      if (sql::expired(*out, query.now_ms)) {
        // Never delivered, and left for discard_expired.
        out->expired_seen = true;
        if (query.exact_seq) return StoreStatus::kNoMessage;
        query.after = QueuePosition{out->priority, out->seq};
        continue;
      }
      if (inhibited) return StoreStatus::kGetInhibited;
      if (truncated) return StoreStatus::kTruncated;
      if (browse) return StoreStatus::kOk;
      // It fits and gets are allowed: it is one to hold, another getter
      // took it meanwhile, or gets were allowed again; look once more.
      hold = mode == TakeMode::kRemove && q.hold.holds(out->descriptor);
      if (hold) {
        resume = query;
        query.after.reset();
        query.exact_seq = out->seq;
      }
    }
  });
}

StoreStatus PgSession::commit(std::int64_t owner) {
  take_notifications();
  return guarded([&] {
    if (!batch_recorded(owner)) {
      db_.run(commit_sql(), Params().integer(owner).name(channel_prefix_));
      return StoreStatus::kOk;
    }
    // The batch records of channels become the last committed ones in
    // the same transaction, which waits for the disk.
    Transaction tx(db_, TxKind::kWrite, Durability::kDurable);
    db_.run(commit_sql(), Params().integer(owner).name(channel_prefix_));
    commit_channel_rows(owner);
    server_->exec("SET LOCAL synchronous_commit TO DEFAULT");
    tx.commit();
    batch_done(owner);
    return StoreStatus::kOk;
  });
}

void PgSession::backout_rows(std::int64_t owner) {
  std::vector<std::int64_t> restored;
  {
    Rows r = db_.run(kBackoutSql, Params().integer(owner));
    while (r.next()) restored.push_back(r.integer(0));
  }
  // Announced at the commit of the caller's transaction.
  for (std::int64_t q : restored) announce(q);
}

StoreStatus PgSession::backout(std::int64_t owner) {
  take_notifications();
  return guarded([&] {
    // Nothing of a unit of work that is undone needs to survive a crash:
    // its rows would be backed out again.
    Transaction tx(db_, TxKind::kWrite, Durability::kLazy);
    backout_rows(owner);
    tx.commit();
    batch_done(owner);
    return StoreStatus::kOk;
  });
}

}  // namespace kxqm::pg
