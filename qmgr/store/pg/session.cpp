// pg/session.cpp: connections' liveness, recovery, channel claims and
// wake-ups in the PostgreSQL store.
#include "store/pg/session.h"

#include <charconv>
#include <string>

namespace kxqm::pg {

using sql::Durability;
using sql::Params;
using sql::Rows;
using sql::Transaction;
using sql::TxKind;

PgSession::PgSession(std::unique_ptr<Server> server, std::string schema, std::int64_t schema_oid)
    : SqlSession(*server),
      server_(std::move(server)),
      schema_(std::move(schema)),
      channel_prefix_("kxqm" + std::to_string(schema_oid) + "_"),
      lock_space_(schema_oid % 2147483647) {}

PgSession::~PgSession() {
  if (listening_.empty() || server_->broken()) return;
  try {
    db_.run(
        "WITH d AS (DELETE FROM listeners WHERE pid = pg_backend_pid() RETURNING queue_id),"
        " lk AS (SELECT id FROM queues WHERE id IN (SELECT queue_id FROM d) ORDER BY id"
        " FOR NO KEY UPDATE)"
        " UPDATE queues SET waiters = greatest(waiters - 1, 0) FROM lk WHERE queues.id = lk.id");
  } catch (const sql::Failure&) {
    // Whoever recovers next takes the counts back.
  }
}

std::int64_t PgSession::lock_key(std::int64_t connection_id) {
  return connection_id % 2147483647;
}

void PgSession::connection_registered(std::int64_t connection_id) {
  // The lock is taken before the row can be seen, so nobody ever finds
  // the connection without its lock.
  db_.run("SELECT pg_advisory_lock($1::integer, $2::integer)",
          Params().integer(lock_space_).integer(lock_key(connection_id)));
  own_connections_.insert(connection_id);
}

void PgSession::connection_ended(std::int64_t connection_id) {
  if (own_connections_.erase(connection_id) != 0) {
    db_.run("SELECT pg_advisory_unlock($1::integer, $2::integer)",
            Params().integer(lock_space_).integer(lock_key(connection_id)));
  }
}

StoreStatus PgSession::recover_abandoned(const LivenessCheck& /*is_alive*/, int* recovered) {
  return guarded([&] {
    *recovered = 0;
    // A connection whose advisory lock can be had has no session any more.
    // The transaction-level lock taken to find out keeps other recoverers
    // off the same connection until this transaction ends.  Our own
    // connections are skipped first: their locks are ours, and a lock a
    // session holds is always granted to it again.
    std::string own = "{";
    for (std::int64_t id : own_connections_) {
      if (own.size() > 1) own += ',';
      own += std::to_string(id);
    }
    own += "}";
    Transaction tx(db_, TxKind::kWrite, Durability::kLazy);
    std::vector<std::int64_t> dead;
    {
      Rows r = db_.run(
          "SELECT id FROM connections WHERE CASE WHEN id = ANY($2::bigint[]) THEN false"
          " ELSE pg_try_advisory_xact_lock($1::integer, (id % 2147483647)::integer) END",
          Params().integer(lock_space_).name(own));
      while (r.next()) dead.push_back(r.integer(0));
    }
    for (std::int64_t id : dead) {
      backout_rows(id);
      backout_rows(hold_owner(id));
      *recovered += drop_connection_rows(id);
    }
    tx.commit();
    forget_gone_listeners();
    return StoreStatus::kOk;
  });
}

void PgSession::forget_gone_listeners() {
  db_.run(
      "WITH d AS (DELETE FROM listeners WHERE pid NOT IN"
      " (SELECT pid FROM pg_stat_activity WHERE pid IS NOT NULL) RETURNING queue_id),"
      " n AS (SELECT queue_id, count(*) AS c FROM d GROUP BY queue_id),"
      " lk AS (SELECT id FROM queues WHERE id IN (SELECT queue_id FROM n) ORDER BY id"
      " FOR NO KEY UPDATE)"
      " UPDATE queues SET waiters = greatest(waiters - n.c, 0) FROM n, lk"
      " WHERE queues.id = n.queue_id AND lk.id = n.queue_id");
}

StoreStatus PgSession::claim_channel(std::string_view channel, std::int64_t connection_id) {
  return guarded([&] {
    // One statement decides: the claim is taken over only from the same
    // connection or from one that no longer exists; racing claimers wait
    // for each other on the channel's row.
    Rows r = db_.run(
        "INSERT INTO channel_owners(name, connection_id) VALUES($1, $2)"
        " ON CONFLICT (name) DO UPDATE SET connection_id = EXCLUDED.connection_id"
        " WHERE channel_owners.connection_id = EXCLUDED.connection_id OR NOT EXISTS"
        " (SELECT 1 FROM connections c WHERE c.id = channel_owners.connection_id)"
        " RETURNING connection_id",
        Params().name(channel).integer(connection_id));
    return r.next() ? StoreStatus::kOk : StoreStatus::kInUse;
  });
}

void PgSession::announce(std::int64_t queue_id) {
  try {
    db_.run("SELECT pg_notify($1 || $2::text, $2::text)",
            Params().name(channel_prefix_).integer(queue_id));
  } catch (const sql::Failure&) {
    // The next call on the session reports what went wrong.
  }
}

std::int64_t PgSession::finishing_connection() const {
  return own_connections_.empty() ? 0 : *own_connections_.begin();
}

void PgSession::take_notifications() {
  if (listening_.empty()) return;
  server_->take_notifications([&](std::string_view payload) {
    std::int64_t id = 0;
    auto [end, ec] = std::from_chars(payload.data(), payload.data() + payload.size(), id);
    if (ec == std::errc() && end == payload.data() + payload.size()) ++marks_[id];
  });
}

std::uint32_t PgSession::change_mark(std::int64_t queue_id) {
  if (!listening_.count(queue_id) && !server_->broken()) {
    try {
      server_->listen(server_->quote(channel_prefix_ + std::to_string(queue_id)));
      // Listening first, counted after: a put that sees the count finds
      // the session listening.
      db_.run(
          "WITH i AS (INSERT INTO listeners(queue_id, pid) VALUES($1, pg_backend_pid())"
          " ON CONFLICT DO NOTHING RETURNING queue_id)"
          " UPDATE queues SET waiters = waiters + 1 WHERE id IN (SELECT queue_id FROM i)",
          Params().integer(queue_id));
      listening_.insert(queue_id);
    } catch (const sql::Failure&) {
      // The next look at the queue reports the lost session.
    }
  }
  take_notifications();
  return marks_[queue_id];
}

void PgSession::wait_for_change(std::int64_t queue_id, std::uint32_t mark,
                                std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    take_notifications();
    if (marks_[queue_id] != mark || server_->broken()) return;
    auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return;
    server_->wait_readable(left);
  }
}

}  // namespace kxqm::pg
