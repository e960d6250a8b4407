// pg_session.cpp: connections, definitions and open handles in PostgreSQL.
#include "store/pg_session.h"

#include <chrono>
#include <string>

#include "store/attribute_sql.h"

namespace kxqm::pg {

namespace {

// Wall-clock time, since the value is stored and read by other processes and machines; a steady
// clock would mean nothing to them.
std::int64_t now_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::string bytes_text(std::span<const std::uint8_t> b) {
  return std::string(reinterpret_cast<const char*>(b.data()), b.size());
}

// These statements are put together once and reused. The added clauses rely on queue_select_sql
// naming the queue table q and ending where a WHERE or ORDER BY may follow.
const std::string& queue_by_id_sql() {
  static const std::string sql = queue_select_sql() + " WHERE q.id = $1";
  return sql;
}
const std::string& queue_by_name_sql() {
  static const std::string sql = queue_select_sql() + " WHERE q.name = $1";
  return sql;
}
const std::string& all_queues_sql() {
  static const std::string sql = queue_select_sql() + " ORDER BY q.name";
  return sql;
}
const std::string& queue_insert() {
  static const std::string sql = queue_insert_sql('$') + " RETURNING id";
  return sql;
}

}  // namespace

// The two-key advisory lock takes 32-bit signed integers, while an object id can reach 4294967295.
// The remainder brings it into range: 3000000000 becomes 852516353. The channel prefix keeps the
// full id, so schema 16400 gives kxqm16400_.
PgSession::PgSession(std::unique_ptr<Server> server, std::string schema, std::int64_t schema_oid)
    : server_(std::move(server)),
      schema_(std::move(schema)),
      channel_prefix_("kxqm" + std::to_string(schema_oid) + "_"),
      lock_space_(schema_oid % 2147483647) {}

// recover_abandoned computes the same remainder in SQL. Both must stay equal, or it would test a
// different lock from the one a live connection holds.
std::int64_t PgSession::lock_key(std::int64_t connection_id) {
  return connection_id % 2147483647;
}

StoreStatus PgSession::register_connection(const ProcessIdentity& process,
                                           std::string_view appl_name,
                                           std::int64_t* connection_id) {
  return guarded([&] {
    // The lock is taken before the row can be seen, so nobody ever finds
    // the connection without its lock.
    Transaction tx(*server_, false);
    Rows r = server_->run(
        "INSERT INTO connections(pid, start_ticks, boot_id, host, appl_name, started_ms)"
        " VALUES($1, $2, $3, $4, $5, $6) RETURNING id",
        Params()
            .integer(process.pid)
            .integer(process.start_ticks)
            .bytes(process.boot_id)
            .bytes(process.host)
            .bytes(appl_name)
            .integer(now_ms()));
    std::int64_t id = r.integer(0, 0);
    // This is a session-level lock, so the commit below does not release it. It lasts until
    // end_connection unlocks it or the database session ends.
    server_->run("SELECT pg_advisory_lock($1::integer, $2::integer)",
                 Params().integer(lock_space_).integer(lock_key(id)));
    tx.commit();
    // Remembered so that recover_abandoned passes over this connection and end_connection knows
    // there is a lock to give back.
    own_connections_.insert(id);
    *connection_id = id;
    return StoreStatus::kOk;
  });
}

// Removes the rows first and releases the lock afterwards. Pending messages on permanent queues
// are not backed out here, unlike in recover_abandoned.
StoreStatus PgSession::end_connection(std::int64_t connection_id) {
  return guarded([&] {
    Transaction tx(*server_, false);
    drop_connection_rows(connection_id);
    tx.commit();
    // Unlocking before the commit would let a recoverer find the row still there with its lock
    // free, and treat the connection as abandoned. Connections registered through another session
    // are skipped, because this session does not hold their locks.
    if (own_connections_.erase(connection_id) != 0) {
      server_->run("SELECT pg_advisory_unlock($1::integer, $2::integer)",
                   Params().integer(lock_space_).integer(lock_key(connection_id)));
    }
    return StoreStatus::kOk;
  });
}

int PgSession::drop_connection_rows(std::int64_t connection_id) {
  // Temporary dynamic queues end with the connection that made them.
  Params owner;
  owner.integer(connection_id);
  // Messages and handles go before the queues, because the subqueries find them through the
  // queues' dynamic_owner; with the queues already deleted they would match nothing.
  server_->run(
      "DELETE FROM messages WHERE queue_id IN (SELECT id FROM queues WHERE dynamic_owner = $1)",
      owner);
  // Takes away every connection's handles on these queues. The later delete by connection_id
  // covers this connection's handles on all other queues.
  server_->run(
      "DELETE FROM open_handles WHERE queue_id IN (SELECT id FROM queues WHERE dynamic_owner = $1)",
      owner);
  server_->run("DELETE FROM queues WHERE dynamic_owner = $1", owner);
  server_->run("DELETE FROM open_handles WHERE connection_id = $1", owner);
  server_->run("DELETE FROM channel_owners WHERE connection_id = $1", owner);
  return static_cast<int>(server_->run("DELETE FROM connections WHERE id = $1", owner).changed());
}

// The lock alone decides whether a connection is alive, so the callback is not consulted and
// connections from other hosts can be judged as well.
StoreStatus PgSession::recover_abandoned(const LivenessCheck& /*is_alive*/, int* recovered) {
  *recovered = 0;
  return guarded([&] {
    // A connection whose advisory lock can be had has no session any more.
    // The transaction-level lock taken to find out keeps other recoverers
    // off the same connection until this transaction ends.  Our own
    // connections are skipped first: their locks are ours, and a lock a
    // session holds is always granted to it again.
    std::string own = "{";
    // Builds an array literal for the cast in the query: ids 3 and 7 give {3,7}, and no
    // connections give {}, which matches nothing.
    for (std::int64_t id : own_connections_)
      own += (own.size() > 1 ? "," : "") + std::to_string(id);
    own += "}";
    Transaction tx(*server_, false);
    // CASE fixes the order of evaluation, which a plain AND would not. The lock function must not
    // run for our own ids, since it would succeed and mark them as dead.
    Rows dead = server_->run(
        "SELECT id FROM connections WHERE CASE WHEN id = ANY($2::bigint[]) THEN false"
        " ELSE pg_try_advisory_xact_lock($1::integer, (id % 2147483647)::integer) END",
        Params().integer(lock_space_).text(own));
    for (int i = 0; i < dead.count(); ++i) {
      std::int64_t id = dead.integer(i, 0);
      // Returning the messages and dropping the connection share one transaction, so a failure
      // part way leaves the connection in place for a later recovery to find.
      backout_rows(id);
      *recovered += drop_connection_rows(id);
    }
    tx.commit();
    return StoreStatus::kOk;
  });
}

StoreStatus PgSession::list_connections(std::vector<ConnectionInfo>* out) {
  out->clear();
  return guarded([&] {
    Rows r = server_->run(
        "SELECT id, pid, start_ticks, boot_id, host, appl_name, started_ms FROM connections"
        " ORDER BY id");
    for (int i = 0; i < r.count(); ++i) {
      ConnectionInfo c;
      c.id = r.integer(i, 0);
      // The braces fill the identity in the order pid, start ticks, boot id, host, which the
      // SELECT list has to follow.
      c.process = {r.integer(i, 1), r.integer(i, 2), bytes_text(r.bytes(i, 3)),
                   bytes_text(r.bytes(i, 4))};
      c.appl_name = bytes_text(r.bytes(i, 5));
      c.started_ms = r.integer(i, 6);
      out->push_back(std::move(c));
    }
    return StoreStatus::kOk;
  });
}

StoreStatus PgSession::read_qmgr(QmgrDefinition* out) {
  // Column 0 is the name, followed by the integer and then the text columns. The reading loops
  // below carry one column counter through both groups in that same order.
  static const std::string sql = [] {
    std::string s = "SELECT name";
    for (const char* c : kQmgrIntColumns) s += std::string(", ") + c;
    for (const char* c : kQmgrTextColumns) s += std::string(", ") + c;
    return s + " FROM queue_manager";
  }();
  return guarded([&] {
    Rows r = server_->run(sql);
    // Every store needs its queue manager row, so an empty result is reported as damage and not as
    // something not found.
    if (r.empty()) return StoreStatus::kDamaged;
    out->name = r.text(0, 0);
    int col = 1;
    for (auto& v : out->ints) v = static_cast<std::int32_t>(r.integer(0, col++));
    for (auto& t : out->texts) t = bytes_text(r.bytes(0, col++));
    return StoreStatus::kOk;
  });
}

// Appends to out without clearing it. It has no guarded of its own: a PgError passes up to the
// calling method, which turns it into a status.
void PgSession::read_queues(const std::string& sql, const Params& params,
                            std::vector<QueueDefinition>* out) {
  Rows r = server_->run(sql, params);
  for (int i = 0; i < r.count(); ++i) {
    QueueDefinition q;
    q.id = r.integer(i, 0);
    q.name = r.text(i, 1);
    q.current_depth = static_cast<std::int32_t>(r.integer(i, 2));
    q.dynamic_owner = r.integer(i, 3);
    // The attributes start after four fixed columns and the two open counts come last. With two
    // integer and one text attribute, the integers would be columns 4 and 5, the text 6 and the
    // counts 7 and 8.
    int col = 4;
    for (auto& v : q.ints) v = static_cast<std::int32_t>(r.integer(i, col++));
    for (auto& t : q.texts) t = bytes_text(r.bytes(i, col++));
    q.open_input_count = static_cast<std::int32_t>(r.integer(i, col++));
    q.open_output_count = static_cast<std::int32_t>(r.integer(i, col++));
    out->push_back(std::move(q));
  }
}

// Leaves out untouched when there is no such queue. The uncommitted count is not read here; only
// list_queues works it out.
StoreStatus PgSession::find_queue(std::string_view name, QueueDefinition* out) {
  return guarded([&] {
    std::vector<QueueDefinition> found;
    read_queues(queue_by_name_sql(), Params().text(name), &found);
    if (found.empty()) return StoreStatus::kNotFound;
    *out = std::move(found.front());
    return StoreStatus::kOk;
  });
}

StoreStatus PgSession::read_queue(std::int64_t queue_id, QueueDefinition* out) {
  return guarded([&] {
    std::vector<QueueDefinition> found;
    read_queues(queue_by_id_sql(), Params().integer(queue_id), &found);
    if (found.empty()) return StoreStatus::kNotFound;
    *out = std::move(found.front());
    return StoreStatus::kOk;
  });
}

StoreStatus PgSession::list_queues(std::vector<QueueDefinition>* out) {
  out->clear();
  return guarded([&] {
    // One snapshot for the definitions and the counts.
    Transaction tx(*server_, false);
    // PostgreSQL accepts this only before the first query of a transaction. Under the default
    // level each of the two queries below would see its own snapshot, and the counts might not fit
    // the definitions.
    server_->exec("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ READ ONLY");
    read_queues(all_queues_sql(), Params(), out);
    // Queues with no owned messages have no row in this result, so the loop leaves their count as
    // it was.
    Rows r = server_->run(
        "SELECT queue_id, count(*) FROM messages WHERE owner IS NOT NULL GROUP BY queue_id");
    for (int i = 0; i < r.count(); ++i) {
      for (auto& q : *out)
        if (q.id == r.integer(i, 0))
          q.uncommitted_count = static_cast<std::int32_t>(r.integer(i, 1));
    }
    tx.commit();
    return StoreStatus::kOk;
  });
}

StoreStatus PgSession::create_queue(QueueDefinition* definition) {
  return guarded([&] {
    Transaction tx(*server_);
    // Gives the ordinary duplicate its own status before an insert is tried.
    if (!server_->run("SELECT 1 FROM queues WHERE name = $1", Params().text(definition->name))
             .empty())
      return StoreStatus::kAlreadyExists;
    Params p;
    // The order of binding has to match queue_insert_sql: name, owner, integer attributes, text
    // attributes.
    p.text(definition->name).integer(definition->dynamic_owner);
    for (auto v : definition->ints) p.integer(v);
    for (const auto& t : definition->texts) p.bytes(t);
    // A racing creator of the same name makes the insert fail as a duplicate.
    Rows r = server_->run(queue_insert(), p);
    definition->id = r.integer(0, 0);
    tx.commit();
    return StoreStatus::kOk;
  });
}

StoreStatus PgSession::change_queue(std::int64_t queue_id, std::span<const QueueIntChange> ints,
                                    std::span<const QueueTextChange> texts) {
  // One UPDATE per column, picked by the numeric value of the attribute, so the enumerators must
  // stand in the same order as the column lists.
  static const auto int_updates = column_update_sql(kQueueIntColumns, '$');
  static const auto text_updates = column_update_sql(kQueueTextColumns, '$');
  return guarded([&] {
    Transaction tx(*server_);
    // Locking the row makes concurrent changes of one queue take turns, so their attribute updates
    // do not mix. This lock mode still lets other transactions take the key-share locks that
    // foreign key checks use.
    if (server_
            ->run("SELECT 1 FROM queues WHERE id = $1 FOR NO KEY UPDATE",
                  Params().integer(queue_id))
            .empty())
      return StoreStatus::kNotFound;
    bool wakes = false;
    for (const auto& c : ints) {
      auto i = static_cast<std::size_t>(c.attribute);
      server_->run(int_updates[i], Params().integer(c.value).integer(queue_id));
      // Waiting getters look again when gets become allowed.
      if (c.attribute == QueueInt::kInhibitGet) wakes = true;
    }
    for (const auto& c : texts) {
      auto i = static_cast<std::size_t>(c.attribute);
      server_->run(text_updates[i], Params().bytes(c.value).integer(queue_id));
    }
    // Sent once however many attributes changed, and for either new value of the flag; a getter
    // woken for nothing just looks again. The notification goes out at the commit, when the new
    // value can be seen.
    if (wakes) announce(queue_id);
    tx.commit();
    return StoreStatus::kOk;
  });
}

StoreStatus PgSession::delete_queue(std::int64_t queue_id, bool purge, std::int64_t except_owner) {
  return guarded([&] {
    Transaction tx(*server_);
    Params id;
    id.integer(queue_id);
    if (server_->run("SELECT 1 FROM queues WHERE id = $1", id).empty())
      return StoreStatus::kNotFound;
    // kAnyOwner skips all three refusals and deletes the queue with whatever it holds. Otherwise
    // the connection in except_owner may have the queue open itself, but others may not.
    if (except_owner != kAnyOwner) {
      Rows open = server_->run(
          "SELECT count(*) FROM open_handles WHERE queue_id = $1 AND connection_id <> $2",
          Params().integer(queue_id).integer(except_owner));
      if (open.integer(0, 0) > 0) return StoreStatus::kInUse;
      // One scan gives both the total and the messages that other connections hold in a unit of
      // work. With 5 messages, 2 of them held by another connection, the answer is kInUse even
      // when purge is set; purge only overrides kNotEmpty.
      Rows held = server_->run(
          "SELECT count(*), count(*) FILTER (WHERE state <> 0 AND owner <> $2)"
          " FROM messages WHERE queue_id = $1",
          Params().integer(queue_id).integer(except_owner));
      if (held.integer(0, 1) > 0) return StoreStatus::kInUse;
      if (held.integer(0, 0) > 0 && !purge) return StoreStatus::kNotEmpty;
    }
    server_->run("DELETE FROM messages WHERE queue_id = $1", id);
    server_->run("DELETE FROM open_handles WHERE queue_id = $1", id);
    server_->run("DELETE FROM queues WHERE id = $1", id);
    tx.commit();
    return StoreStatus::kOk;
  });
}

StoreStatus PgSession::clear_queue(std::int64_t queue_id, int* removed,
                                   const ClearProgress& progress) {
  *removed = 0;
  return guarded([&] {
    Transaction tx(*server_);
    Params id;
    id.integer(queue_id);
    if (server_->run("SELECT 1 FROM queues WHERE id = $1", id).empty())
      return StoreStatus::kNotFound;
    // Any handle open for input or output refuses the clear, the caller's own included. Handles
    // that only browse do not count.
    Rows busy = server_->run(
        "SELECT (SELECT count(*) FROM open_handles WHERE queue_id = $1 AND (input > 0 OR output <> "
        "0)),"
        " (SELECT count(*) FROM messages WHERE queue_id = $1 AND state <> 0)",
        id);
    if (busy.integer(0, 0) > 0 || busy.integer(0, 1) > 0) return StoreStatus::kInUse;
    const std::int64_t total =
        server_->run("SELECT count(*) FROM messages WHERE queue_id = $1 AND state = 0", id)
            .integer(0, 0);
    // Messages first, the queue's row last: the order in which gets lock.
    std::int64_t gone = 0;
    // Deleting in batches lets progress be reported along the way. With a batch size of 100 and
    // 250 messages, gone runs 100, 200, 250 and the short third batch ends the loop; with exactly
    // 200, a third, empty batch ends it without another report.
    for (;;) {
      Rows batch = server_->run(
          "DELETE FROM messages WHERE seq IN (SELECT seq FROM messages"
          " WHERE queue_id = $1 AND state = 0 ORDER BY seq LIMIT $2)",
          Params().integer(queue_id).integer(kClearBatch));
      gone += batch.changed();
      if (batch.changed() == 0) break;
      // Reported before the commit, so these numbers are provisional: if a later step fails,
      // removed stays 0.
      if (progress) progress(gone, total);
      if (batch.changed() < kClearBatch) break;
    }
    // Subtracts what was deleted instead of setting zero, so that messages put while the loop ran
    // keep their place in the depth.
    server_->run("UPDATE queues SET depth = depth - $2 WHERE id = $1",
                 Params().integer(queue_id).integer(gone));
    tx.commit();
    *removed = static_cast<int>(gone);
    return StoreStatus::kOk;
  });
}

StoreStatus PgSession::open_queue(std::int64_t connection_id, std::int64_t queue_id,
                                  const OpenIntent& intent, std::int64_t* open_id) {
  return guarded([&] {
    Transaction tx(*server_, false);
    // Opens for input of one queue take turns, so that two exclusive
    // opens cannot both see the queue free.
    const char* find = intent.input > 0 ? "SELECT 1 FROM queues WHERE id = $1 FOR NO KEY UPDATE"
                                        : "SELECT 1 FROM queues WHERE id = $1";
    if (server_->run(find, Params().integer(queue_id)).empty()) return StoreStatus::kNotFound;
    if (intent.input > 0) {
      // An input value of 2 or more is exclusive and 1 is shared. With two handles of 1, another 1
      // is let in and a 2 is refused; with a 2 held, every input open is refused. Handles of the
      // same connection count too.
      Rows r = server_->run(
          "SELECT count(*), coalesce(max(input), 0) FROM open_handles"
          " WHERE queue_id = $1 AND input > 0",
          Params().integer(queue_id));
      bool exclusive_held = r.integer(0, 1) >= 2;
      bool any_held = r.integer(0, 0) > 0;
      if (exclusive_held || (intent.input >= 2 && any_held)) return StoreStatus::kInUse;
    }
    Rows r = server_->run(
        "INSERT INTO open_handles(connection_id, queue_id, input, output, browse)"
        " VALUES($1, $2, $3, $4, $5) RETURNING id",
        Params()
            .integer(connection_id)
            .integer(queue_id)
            .integer(intent.input)
            .integer(intent.output ? 1 : 0)
            .integer(intent.browse ? 1 : 0));
    *open_id = r.integer(0, 0);
    tx.commit();
    return StoreStatus::kOk;
  });
}

// A single statement needs no transaction around it. Closing an id that is already gone also
// returns kOk, for instance after the queue was deleted along with its handles.
StoreStatus PgSession::close_queue(std::int64_t open_id) {
  return guarded([&] {
    server_->run("DELETE FROM open_handles WHERE id = $1", Params().integer(open_id));
    return StoreStatus::kOk;
  });
}

}  // namespace kxqm::pg
