// sql/connections.cpp: connections, their open handles and the records of
// channel batches, on either store.
//
// The batch record is what makes a channel's delivery exactly once: it is
// written in the receiving queue manager's unit of work, together with the
// messages it names, so after a crash the channel can tell whether the
// batch it had taken from its transmission queue arrived or not.
#include <chrono>

#include "store/sql/session.h"

namespace kxqm::sql {

namespace {

std::int64_t now_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

std::int64_t SqlSession::run_alone(const char* sql, const Params& params, Durability durability) {
  Transaction tx(db_, TxKind::kWrite, durability);
  const std::int64_t changed = db_.run(sql, params).changed();
  tx.commit();
  return changed;
}

StoreStatus SqlSession::register_connection(const ProcessIdentity& process,
                                            std::string_view appl_name,
                                            std::int64_t* connection_id) {
  return guarded([&] {
    Transaction tx(db_, TxKind::kWrite, Durability::kLazy);
    const std::int64_t id = db_.insert(
        "INSERT INTO connections(pid, start_ticks, boot_id, host, appl_name, started_ms)"
        " VALUES(?1, ?2, ?3, ?4, ?5, ?6)",
        Params()
            .integer(process.pid)
            .integer(process.start_ticks)
            .text(process.boot_id)
            .text(process.host)
            .text(appl_name)
            .integer(now_ms()));
    connection_registered(id);
    tx.commit();
    *connection_id = id;
    return StoreStatus::kOk;
  });
}

StoreStatus SqlSession::end_connection(std::int64_t connection_id) {
  return guarded([&] {
    Transaction tx(db_, TxKind::kWrite, Durability::kLazy);
    drop_connection_rows(connection_id);
    tx.commit();
    connection_ended(connection_id);
    return StoreStatus::kOk;
  });
}

int SqlSession::drop_connection_rows(std::int64_t connection_id) {
  Params owner;
  owner.integer(connection_id);
  // Temporary dynamic queues end with the connection that made them.  No
  // index serves messages by queue alone, so the search for the messages
  // of such queues, which would read every message of the store, is made
  // only when the connection has one.
  bool made_queues = false;
  {
    Rows r = db_.run("SELECT 1 FROM queues WHERE dynamic_owner = ?1 LIMIT 1", owner);
    made_queues = r.next();
  }
  if (made_queues) {
    db_.run(
        "DELETE FROM messages WHERE queue_id IN (SELECT id FROM queues WHERE dynamic_owner = ?1)",
        owner);
    db_.run(
        "DELETE FROM open_handles WHERE queue_id IN"
        " (SELECT id FROM queues WHERE dynamic_owner = ?1)",
        owner);
    db_.run("DELETE FROM queues WHERE dynamic_owner = ?1", owner);
  }
  db_.run("DELETE FROM open_handles WHERE connection_id = ?1", owner);
  db_.run("DELETE FROM channel_owners WHERE connection_id = ?1", owner);
  // What the connection removed, itself or under its hold, goes into its
  // queues' rows (locked in the order of their ids, as everywhere).
  if (db_.locks_rows())
    db_.run(
        "SELECT id FROM queues WHERE id IN"
        " (SELECT queue_id FROM ledger WHERE connection_id IN (?1, -?1)) ORDER BY id"
        " FOR NO KEY UPDATE",
        owner);
  db_.run(
      "UPDATE queues SET depth = queues.depth - l.taken, dequeued = queues.dequeued + l.got"
      " FROM (SELECT queue_id, sum(taken) AS taken, sum(got) AS got FROM ledger"
      " WHERE connection_id IN (?1, -?1) GROUP BY queue_id) l WHERE l.queue_id = queues.id",
      owner);
  db_.run("DELETE FROM ledger WHERE connection_id IN (?1, -?1)", owner);
  return static_cast<int>(db_.run("DELETE FROM connections WHERE id = ?1", owner).changed());
}

StoreStatus SqlSession::list_connections(std::vector<ConnectionInfo>* out) {
  out->clear();
  return guarded([&] {
    Rows r = db_.run(
        "SELECT id, pid, start_ticks, boot_id, host, appl_name, started_ms FROM connections"
        " ORDER BY id");
    while (r.next()) {
      ConnectionInfo c;
      c.id = r.integer(0);
      c.process = {r.integer(1), r.integer(2), r.text(3), r.text(4)};
      c.appl_name = r.text(5);
      c.started_ms = r.integer(6);
      out->push_back(std::move(c));
    }
    return StoreStatus::kOk;
  });
}

StoreStatus SqlSession::open_queue(std::int64_t connection_id, std::int64_t queue_id,
                                   const OpenIntent& intent, std::int64_t* open_id) {
  return guarded([&] {
    Transaction tx(db_, TxKind::kWrite, Durability::kLazy);
    // Opens for input of one queue take turns, so that two exclusive
    // opens cannot both see the queue free.
    const char* find = intent.input > 0 && db_.locks_rows()
                           ? "SELECT 1 FROM queues WHERE id = ?1 FOR NO KEY UPDATE"
                           : "SELECT 1 FROM queues WHERE id = ?1";
    if (!db_.run(find, Params().integer(queue_id)).next()) return StoreStatus::kNotFound;
    if (intent.input > 0) {
      Rows held = db_.run(
          "SELECT count(*), coalesce(max(input), 0) FROM open_handles"
          " WHERE queue_id = ?1 AND input > 0",
          Params().integer(queue_id));
      held.next();
      const bool exclusive_held = held.integer(1) >= 2;
      const bool any_held = held.integer(0) > 0;
      if (exclusive_held || (intent.input >= 2 && any_held)) return StoreStatus::kInUse;
    }
    *open_id = db_.insert(
        "INSERT INTO open_handles(connection_id, queue_id, input, output, browse)"
        " VALUES(?1, ?2, ?3, ?4, ?5)",
        Params()
            .integer(connection_id)
            .integer(queue_id)
            .integer(intent.input)
            .integer(intent.output ? 1 : 0)
            .integer(intent.browse ? 1 : 0));
    tx.commit();
    return StoreStatus::kOk;
  });
}

StoreStatus SqlSession::close_queue(std::int64_t open_id) {
  return guarded([&] {
    run_alone("DELETE FROM open_handles WHERE id = ?1", Params().integer(open_id),
              Durability::kLazy);
    return StoreStatus::kOk;
  });
}

StoreStatus SqlSession::release_channel(std::string_view channel, std::int64_t connection_id) {
  return guarded([&] {
    run_alone("DELETE FROM channel_owners WHERE name = ?1 AND connection_id = ?2",
              Params().name(channel).integer(connection_id), Durability::kLazy);
    return StoreStatus::kOk;
  });
}

StoreStatus SqlSession::record_channel_batch(std::int64_t owner, std::string_view channel,
                                             std::span<const std::int64_t> source_seqs) {
  return guarded([&] {
    Transaction tx(db_, TxKind::kWrite, Durability::kLazy);
    for (std::int64_t seq : source_seqs) {
      db_.run(
          "INSERT INTO channel_batches(channel, source_seq, state, owner) VALUES(?1, ?2, 1, ?3)",
          Params().name(channel).integer(seq).integer(owner));
    }
    tx.commit();
    batch_owners_.insert(owner);
    return StoreStatus::kOk;
  });
}

StoreStatus SqlSession::last_channel_batch(std::string_view channel,
                                           std::vector<std::int64_t>* source_seqs) {
  source_seqs->clear();
  return guarded([&] {
    Rows r = db_.run(
        "SELECT source_seq FROM channel_batches WHERE channel = ?1 AND state = 0"
        " ORDER BY source_seq",
        Params().name(channel));
    while (r.next()) source_seqs->push_back(r.integer(0));
    return StoreStatus::kOk;
  });
}

void SqlSession::commit_channel_rows(std::int64_t owner) {
  Params p;
  p.integer(owner);
  db_.run(
      "DELETE FROM channel_batches WHERE state = 0 AND channel IN"
      " (SELECT channel FROM channel_batches WHERE owner = ?1)",
      p);
  db_.run("UPDATE channel_batches SET state = 0, owner = NULL WHERE owner = ?1", p);
}

}  // namespace kxqm::sql
