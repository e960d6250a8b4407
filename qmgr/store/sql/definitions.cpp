// sql/definitions.cpp: queues, the queue manager, process definitions,
// event switches and statistics, on either store.
#include <string>

#include "store/sql/attributes.h"
#include "store/sql/messages.h"
#include "store/sql/session.h"

namespace kxqm::sql {

namespace {

// Reads and changes the definitions of queues, processes and the queue manager, along with queue
// flags and statistics. Apart from read_queues, the methods run their SQL inside guarded and
// answer with a StoreStatus; writes of several statements open a Transaction and commit it at the
// end, while writes of one statement go through run_alone. Queue reads share read_queues, which
// takes columns by position and so depends on the order in queue_select_sql. Statements made from
// the column tables are function-local statics, built on first use and then shared.
const std::string& queue_by_id_sql() {
  static const std::string sql = queue_select_sql() + " WHERE q.id = ?1";
  return sql;
}
const std::string& queue_by_name_sql() {
  static const std::string sql = queue_select_sql() + " WHERE q.name = ?1";
  return sql;
}
const std::string& all_queues_sql() {
  static const std::string sql = queue_select_sql() + " ORDER BY q.name";
  return sql;
}

constexpr const char* kProcessColumns =
    "SELECT id, name, appl_type, appl_id, env_data, user_data, description FROM processes";

// Reads by the positions in kProcessColumns, so the two change together. r must stand on a row:
// next() has returned true.
ProcessDefinition process_from(const Rows& r) {
  ProcessDefinition p;
  p.id = r.integer(0);
  p.name = r.text(1);
  p.appl_type = static_cast<std::int32_t>(r.integer(2));
  p.appl_id = r.text(3);
  p.env_data = r.text(4);
  p.user_data = r.text(5);
  p.description = r.text(6);
  return p;
}

}  // namespace

StoreStatus SqlSession::read_qmgr(QmgrDefinition* out) {
  static const std::string sql = qmgr_select_sql();
  return guarded([&] {
    Rows r = db_.run(sql, Params());
    // The queue manager's row has to exist, so its absence is reported as damage, not as
    // kNotFound.
    if (!r.next()) return StoreStatus::kDamaged;
    out->name = r.text(0);
    int col = 1;
    for (auto& v : out->ints) v = static_cast<std::int32_t>(r.integer(col++));
    for (auto& t : out->texts) t = r.text(col++);
    return StoreStatus::kOk;
  });
}

StoreStatus SqlSession::change_qmgr(const QmgrDefinition& definition) {
  static const std::string sql = qmgr_update_sql();
  return guarded([&] {
    Params p;
    // Integers before texts, the order in which qmgr_update_sql numbers its parameters. The name
    // is not bound, as the statement leaves it alone.
    for (auto v : definition.ints) p.integer(v);
    for (const auto& t : definition.texts) p.text(t);
    run_alone(sql.c_str(), p, Durability::kDurable);
    return StoreStatus::kOk;
  });
}

// Appends to out without clearing it, and opens no transaction of its own: list_queues calls it
// inside one, to read more from the same snapshot.
void SqlSession::read_queues(const std::string& sql, const Params& params,
                             std::vector<QueueDefinition>* out) {
  Rows r = db_.run(sql, params);
  while (r.next()) {
    QueueDefinition q;
    q.id = r.integer(0);
    q.name = r.text(1);
    q.current_depth = static_cast<std::int32_t>(r.integer(2));
    q.dynamic_owner = r.integer(3);
    // Columns 0 to 3 are the fixed ones. col then runs through the integers and the texts and ends
    // on the two open counts, so a column added to the SELECT anywhere but at its end shifts all
    // that follow it.
    int col = 4;
    for (auto& v : q.ints) v = static_cast<std::int32_t>(r.integer(col++));
    for (auto& t : q.texts) t = r.text(col++);
    q.open_input_count = static_cast<std::int32_t>(r.integer(col++));
    q.open_output_count = static_cast<std::int32_t>(r.integer(col++));
    add_live_work(&q);
    out->push_back(std::move(q));
  }
}

StoreStatus SqlSession::find_queue(std::string_view name, QueueDefinition* out) {
  return guarded([&] {
    // Read into a local list, so that out stays untouched when no queue has the name.
    std::vector<QueueDefinition> found;
    read_queues(queue_by_name_sql(), Params().name(name), &found);
    if (found.empty()) return StoreStatus::kNotFound;
    *out = std::move(found.front());
    return StoreStatus::kOk;
  });
}

StoreStatus SqlSession::read_queue(std::int64_t queue_id, QueueDefinition* out) {
  return guarded([&] {
    std::vector<QueueDefinition> found;
    read_queues(queue_by_id_sql(), Params().integer(queue_id), &found);
    if (found.empty()) return StoreStatus::kNotFound;
    *out = std::move(found.front());
    return StoreStatus::kOk;
  });
}

StoreStatus SqlSession::list_queues(std::vector<QueueDefinition>* out) {
  out->clear();
  return guarded([&] {
    // One snapshot for the definitions and the counts.
    Transaction tx(db_, TxKind::kRead);
    // Rows go straight into out, so after a failure midway it may hold part of the list; only kOk
    // makes it complete.
    read_queues(all_queues_sql(), Params(), out);
    // Messages with an owner belong to a unit of work still open. find_queue and read_queue do
    // without this count.
    Rows r = db_.run(
        "SELECT queue_id, count(*) FROM messages WHERE owner IS NOT NULL GROUP BY queue_id");
    while (r.next()) {
      // Adds to the count instead of setting it, which keeps whatever add_live_work, already run
      // on q, may have put there.
      for (auto& q : *out)
        if (q.id == r.integer(0)) q.uncommitted_count += static_cast<std::int32_t>(r.integer(1));
    }
    tx.commit();
    return StoreStatus::kOk;
  });
}

StoreStatus SqlSession::create_queue(QueueDefinition* definition) {
  static const std::string insert = queue_insert_sql();
  return guarded([&] {
    Transaction tx(db_, TxKind::kWrite);
    // Gives the ordinary duplicate its own status before the insert is tried.
    if (db_.run("SELECT 1 FROM queues WHERE name = ?1", Params().name(definition->name)).next())
      return StoreStatus::kAlreadyExists;
    Params p;
    // Name and owner are ?1 and ?2; the attributes follow from ?3, where queue_insert_sql starts
    // numbering them. The new id is stored in definition before the commit, so it counts only if
    // kOk is returned.
    p.name(definition->name).integer(definition->dynamic_owner);
    for (auto v : definition->ints) p.integer(v);
    for (const auto& t : definition->texts) p.text(t);
    // A racing creator of the same name makes the insert fail as a duplicate.
    definition->id = db_.insert(insert.c_str(), p);
    tx.commit();
    return StoreStatus::kOk;
  });
}

// Applies all the changes in one transaction: either every attribute takes its new value or none
// does. An empty span is fine and changes nothing.
StoreStatus SqlSession::change_queue(std::int64_t queue_id, std::span<const QueueIntChange> ints,
                                     std::span<const QueueTextChange> texts) {
  static const auto int_updates = column_update_sql(kQueueIntColumns);
  static const auto text_updates = column_update_sql(kQueueTextColumns);
  // Noted inside the transaction but acted on after it: a getter woken before the commit could
  // still read the old inhibit_get and go back to waiting.
  bool wakes = false;
  StoreStatus status = guarded([&] {
    Transaction tx(db_, TxKind::kWrite);
    if (!db_.run("SELECT 1 FROM queues WHERE id = ?1", Params().integer(queue_id)).next())
      return StoreStatus::kNotFound;
    for (const auto& c : ints) {
      // The enum value is the index into the statements, with no range check, so it must be a real
      // attribute and not a count.
      auto i = static_cast<std::size_t>(c.attribute);
      db_.run(int_updates[i], Params().integer(c.value).integer(queue_id));
      // Waiting getters look again when gets become allowed.
      if (c.attribute == QueueInt::kInhibitGet) wakes = true;
      // The messages on the queue take their places in the new order.
      if (c.attribute == QueueInt::kDeliverySequence) {
        static const std::string rerank =
            "UPDATE messages SET rank = " + rank_sql("?1", "priority") + " WHERE queue_id = ?2";
        // Runs in the same transaction as the attribute's own update, so the new sequence and the
        // new ranks become visible together. It rewrites every message of the queue, whatever its
        // state, which takes time on a deep queue.
        db_.run(rerank, Params().integer(c.value).integer(queue_id));
      }
    }
    for (const auto& c : texts) {
      auto i = static_cast<std::size_t>(c.attribute);
      db_.run(text_updates[i], Params().text(c.value).integer(queue_id));
    }
    tx.commit();
    return StoreStatus::kOk;
  });
  if (status == StoreStatus::kOk && wakes) announce(queue_id);
  return status;
}

// Deletes a queue with all that refers to it. except_owner names the connection whose own handles
// and uncommitted messages do not stand in the way. With kAnyOwner no check is made at all: purge
// is not looked at, and messages go even if it is false.
StoreStatus SqlSession::delete_queue(std::int64_t queue_id, bool purge, std::int64_t except_owner) {
  return guarded([&] {
    Transaction tx(db_, TxKind::kWrite);
    Params id;
    id.integer(queue_id);
    if (!db_.run("SELECT 1 FROM queues WHERE id = ?1", id).next()) return StoreStatus::kNotFound;
    if (except_owner != kAnyOwner) {
      Rows open =
          db_.run("SELECT count(*) FROM open_handles WHERE queue_id = ?1 AND connection_id <> ?2",
                  Params().integer(queue_id).integer(except_owner));
      if (open.next() && open.integer(0) > 0) return StoreStatus::kInUse;
    }
    if (except_owner != kAnyOwner) {
      // The first count takes in every message, the second those held by other owners. With five
      // messages, one of them held by connection 7, a call for connection 3 gets 5 and 1 and
      // returns kInUse, even with purge.
      Rows held = db_.run(
          "SELECT count(*), count(CASE WHEN state <> 0 AND owner <> ?2 THEN 1 END)"
          " FROM messages WHERE queue_id = ?1",
          Params().integer(queue_id).integer(except_owner));
      held.next();
      if (held.integer(1) > 0 || holds_live_work(queue_id, except_owner))
        return StoreStatus::kInUse;
      // The caller's own uncommitted messages count here too, so without purge they also keep the
      // queue.
      if (held.integer(0) > 0 && !purge) return StoreStatus::kNotEmpty;
    }
    db_.run("DELETE FROM messages WHERE queue_id = ?1", id);
    db_.run("DELETE FROM open_handles WHERE queue_id = ?1", id);
    // The ledger's rows are dropped, not added into the queue's row as at the end of a connection,
    // since that row goes next.
    db_.run("DELETE FROM ledger WHERE queue_id = ?1", id);
    db_.run("DELETE FROM queues WHERE id = ?1", id);
    tx.commit();
    return StoreStatus::kOk;
  });
}

// Removes the available messages in batches but in one transaction, so a failure midway leaves
// removed at 0. The depth falls, but dequeued does not rise: cleared messages do not count as got.
StoreStatus SqlSession::clear_queue(std::int64_t queue_id, int* removed,
                                    const ClearProgress& progress) {
  *removed = 0;
  return guarded([&] {
    Transaction tx(db_, TxKind::kWrite);
    Params id;
    id.integer(queue_id);
    if (!db_.run("SELECT 1 FROM queues WHERE id = ?1", id).next()) return StoreStatus::kNotFound;
    {
      // Handles open only for browsing do not prevent a clear; those for input or output do, and
      // so does a message in any state but 0.
      Rows busy = db_.run(
          "SELECT (SELECT count(*) FROM open_handles WHERE queue_id = ?1"
          " AND (input > 0 OR output <> 0)),"
          " (SELECT count(*) FROM messages WHERE queue_id = ?1 AND state <> 0)",
          id);
      busy.next();
      if (busy.integer(0) > 0 || busy.integer(1) > 0 || holds_live_work(queue_id, kAnyOwner))
        return StoreStatus::kInUse;
    }
    std::int64_t total = 0;
    {
      // Counted beforehand only to give progress its total; the loop itself does not rely on it.
      Rows count = db_.run("SELECT count(*) FROM messages WHERE queue_id = ?1 AND state = 0", id);
      count.next();
      total = count.integer(0);
    }
    // Messages first, the queue's row last: the order in which gets lock.
    std::int64_t gone = 0;
    // If kClearBatch were 1000, 2500 messages would go as 1000, 1000 and 500, and the short batch
    // ends the loop. With exactly 2000, a third round deletes nothing and leaves before calling
    // progress again.
    for (;;) {
      const std::int64_t batch = db_.run(
                                        "DELETE FROM messages WHERE seq IN (SELECT seq FROM"
                                        " messages WHERE queue_id = ?1 AND state = 0"
                                        " ORDER BY seq LIMIT ?2)",
                                        Params().integer(queue_id).integer(kClearBatch))
                                     .changed();
      gone += batch;
      if (batch == 0) break;
      // Called with the transaction still open, so the numbers tell of deletions not yet
      // committed, and a slow callback keeps the locks longer.
      if (progress) progress(gone, total);
      if (batch < kClearBatch) break;
    }
    // Subtracts instead of setting 0, because the row still includes what the ledger has as taken.
    // With a row depth of 10 and 3 taken, 7 messages are deleted and the row keeps 3; the current
    // depth is then 3 - 3 = 0. A plain 0 would give -3.
    db_.run("UPDATE queues SET depth = depth - ?2 WHERE id = ?1",
            Params().integer(queue_id).integer(gone));
    tx.commit();
    *removed = static_cast<int>(gone);
    return StoreStatus::kOk;
  });
}

StoreStatus SqlSession::switch_off_if_on(std::int64_t queue_id, QueueInt flag,
                                         std::span<const QueueInt> turn_on, bool* switched) {
  static const FlagUpdates updates = flag_update_sql();
  *switched = false;
  return guarded([&] {
    // Racing callers take turns (on the queue's row where rows are
    // locked); the first switches the flag, the others find it off.
    Transaction tx(db_, TxKind::kWrite, Durability::kLazy);
    Params id;
    id.integer(queue_id);
    // No row changes if the flag is not 1, or if the queue does not exist; both return kOk with
    // switched false.
    if (db_.run(updates.off_if_on[static_cast<std::size_t>(flag)], id).changed() == 0)
      return StoreStatus::kOk;
    // These are set in the transaction that switched the flag off, so nobody sees the one change
    // without the others.
    for (QueueInt a : turn_on) db_.run(updates.on[static_cast<std::size_t>(a)], id);
    tx.commit();
    *switched = true;
    return StoreStatus::kOk;
  });
}

// A compare and set: the test and the change are one statement, so of two callers moving the same
// value from 1 to 2 only one gets changed as true. A missing queue is not told apart from a value
// other than from.
StoreStatus SqlSession::change_queue_int_if(std::int64_t queue_id, QueueInt attribute,
                                            std::int32_t from, std::int32_t to, bool* changed) {
  static const FlagUpdates updates = flag_update_sql();
  *changed = false;
  return guarded([&] {
    *changed =
        run_alone(updates.change_if[static_cast<std::size_t>(attribute)].c_str(),
                  Params().integer(queue_id).integer(from).integer(to), Durability::kLazy) != 0;
    return StoreStatus::kOk;
  });
}

// Returns the counters as they were and starts them anew in the same transaction. With 40 dequeued
// in the row and 5 got in the ledger, out gets 45 and the row becomes -5, so the next read gives
// -5 + 5 = 0, and so does the row once the ledger's 5 are added into it.
StoreStatus SqlSession::reset_statistics(std::int64_t queue_id, std::int64_t now_ms,
                                         QueueStatistics* out) {
  // Messages got are counted in the queue's row and in the ledger, until
  // the ledger's rows are added into it: a reset leaves the row at minus
  // what the ledger holds.
  static const std::string read =
      "SELECT statistics_since, high_depth, enqueued,"
      " CAST(dequeued + coalesce((SELECT sum(got) FROM ledger WHERE queue_id = ?1), 0) AS BIGINT)"
      " FROM queues WHERE id = ?1";
  // The lock keeps other writers off the row between the read and the reset; a message counted in
  // that gap would be wiped without having been reported.
  static const std::string read_locked = read + " FOR NO KEY UPDATE";
  // high_depth restarts at the current depth, not at 0, as the messages still on the queue are
  // already a peak for the new period.
  static const std::string reset =
      "UPDATE queues SET statistics_since = ?2,"
      " high_depth = depth - coalesce((SELECT sum(taken) FROM ledger WHERE queue_id = ?1), 0),"
      " enqueued = 0, dequeued = -coalesce((SELECT sum(got) FROM ledger WHERE queue_id = ?1), 0)"
      " WHERE id = ?1";
  return guarded([&] {
    Transaction tx(db_, TxKind::kWrite, Durability::kLazy);
    {
      Rows r = db_.run(db_.locks_rows() ? read_locked : read, Params().integer(queue_id));
      if (!r.next()) return StoreStatus::kNotFound;
      out->since_ms = r.integer(0);
      out->high_depth = static_cast<std::int32_t>(r.integer(1));
      out->enqueued = static_cast<std::int32_t>(r.integer(2));
      out->dequeued = static_cast<std::int32_t>(r.integer(3));
    }
    db_.run(reset, Params().integer(queue_id).integer(now_ms));
    tx.commit();
    return StoreStatus::kOk;
  });
}

StoreStatus SqlSession::find_process(std::string_view name, ProcessDefinition* out) {
  static const std::string sql = std::string(kProcessColumns) + " WHERE name = ?1";
  return guarded([&] {
    Rows r = db_.run(sql, Params().name(name));
    if (!r.next()) return StoreStatus::kNotFound;
    *out = process_from(r);
    return StoreStatus::kOk;
  });
}

StoreStatus SqlSession::list_processes(std::vector<ProcessDefinition>* out) {
  static const std::string sql = std::string(kProcessColumns) + " ORDER BY name";
  out->clear();
  return guarded([&] {
    Rows r = db_.run(sql, Params());
    while (r.next()) out->push_back(process_from(r));
    return StoreStatus::kOk;
  });
}

// Like create_queue, looks for the name first and sets p->id before the commit, so the id is good
// only with kOk.
StoreStatus SqlSession::create_process(ProcessDefinition* p) {
  return guarded([&] {
    Transaction tx(db_, TxKind::kWrite);
    if (db_.run("SELECT 1 FROM processes WHERE name = ?1", Params().name(p->name)).next())
      return StoreStatus::kAlreadyExists;
    p->id = db_.insert(
        "INSERT INTO processes(name, appl_type, appl_id, env_data, user_data, description)"
        " VALUES(?1, ?2, ?3, ?4, ?5, ?6)",
        Params()
            .name(p->name)
            .integer(p->appl_type)
            .text(p->appl_id)
            .text(p->env_data)
            .text(p->user_data)
            .text(p->description));
    tx.commit();
    return StoreStatus::kOk;
  });
}

// Finds the row by id and replaces everything but the name; p.name is not looked at, so this
// cannot rename a process.
StoreStatus SqlSession::replace_process(const ProcessDefinition& p) {
  return guarded([&] {
    std::int64_t changed = run_alone(
        "UPDATE processes SET appl_type = ?2, appl_id = ?3, env_data = ?4, user_data = ?5,"
        " description = ?6 WHERE id = ?1",
        Params()
            .integer(p.id)
            .integer(p.appl_type)
            .text(p.appl_id)
            .text(p.env_data)
            .text(p.user_data)
            .text(p.description),
        Durability::kDurable);
    // No separate look for the row is needed: an UPDATE that matches nothing means that the id is
    // unknown.
    return changed == 0 ? StoreStatus::kNotFound : StoreStatus::kOk;
  });
}

// Deletes by id only. Queues refer to a process through their process_name text, which stays as it
// is.
StoreStatus SqlSession::delete_process(std::int64_t process_id) {
  return guarded([&] {
    std::int64_t changed = run_alone("DELETE FROM processes WHERE id = ?1",
                                     Params().integer(process_id), Durability::kDurable);
    return changed == 0 ? StoreStatus::kNotFound : StoreStatus::kOk;
  });
}

}  // namespace kxqm::sql
