// sql/session.h: the part of a store session that is the same SQL on both
// stores.
//
// SqlSession implements, once, every StoreSession method whose work is
// plain SQL over the shared tables: definitions of queues, processes and
// the queue manager, connections and their open handles, event switches
// and statistics, clearing and deleting queues, and the records that let
// channels deliver exactly once.  It talks to the database only through a
// sql::Driver.  A store's own session (SqliteSession, PgSession) derives
// from it and adds what really differs between the two: putting and
// taking messages, ending units of work, recovering the work of dead
// connections, waking waiting getters and claiming channels.
//
// The methods are split by subject: definitions.cpp (queues, the queue
// manager, processes, switches and statistics) and connections.cpp
// (connections, open handles, channel batch records), activity.cpp
// (what monitoring reads of a queue) and expiry.cpp (discarding
// expired messages).
#pragma once

#include <set>
#include <string>
#include <vector>

#include "store/sql/driver.h"
#include "store/store.h"

namespace kxqm::sql {

class SqlSession : public StoreSession {
 public:
  StoreStatus register_connection(const ProcessIdentity& process, std::string_view appl_name,
                                  std::int64_t* connection_id) override;
  StoreStatus end_connection(std::int64_t connection_id) override;
  StoreStatus list_connections(std::vector<ConnectionInfo>* out) override;

  StoreStatus read_qmgr(QmgrDefinition* out) override;
  StoreStatus find_queue(std::string_view name, QueueDefinition* out) override;
  StoreStatus read_queue(std::int64_t queue_id, QueueDefinition* out) override;
  StoreStatus list_queues(std::vector<QueueDefinition>* out) override;
  StoreStatus create_queue(QueueDefinition* definition) override;
  StoreStatus change_queue(std::int64_t queue_id, std::span<const QueueIntChange> ints,
                           std::span<const QueueTextChange> texts) override;
  StoreStatus delete_queue(std::int64_t queue_id, bool purge, std::int64_t except_owner) override;
  StoreStatus clear_queue(std::int64_t queue_id, int* removed,
                          const ClearProgress& progress) override;
  StoreStatus switch_off_if_on(std::int64_t queue_id, QueueInt flag,
                               std::span<const QueueInt> turn_on, bool* switched) override;
  StoreStatus change_queue_int_if(std::int64_t queue_id, QueueInt attribute, std::int32_t from,
                                  std::int32_t to, bool* changed) override;
  StoreStatus reset_statistics(std::int64_t queue_id, std::int64_t now_ms,
                               QueueStatistics* out) override;
  StoreStatus read_activity(std::int64_t queue_id, QueueActivity* out) override;
  StoreStatus discard_expired(std::int64_t queue_id, std::int64_t now_ms, std::int64_t hold,
                              std::vector<ExpiredMessage>* out) override;
  StoreStatus change_qmgr(const QmgrDefinition& definition) override;

  StoreStatus find_process(std::string_view name, ProcessDefinition* out) override;
  StoreStatus list_processes(std::vector<ProcessDefinition>* out) override;
  StoreStatus create_process(ProcessDefinition* definition) override;
  StoreStatus replace_process(const ProcessDefinition& definition) override;
  StoreStatus delete_process(std::int64_t process_id) override;

  StoreStatus release_channel(std::string_view channel, std::int64_t connection_id) override;
  StoreStatus record_channel_batch(std::int64_t owner, std::string_view channel,
                                   std::span<const std::int64_t> source_seqs) override;
  StoreStatus last_channel_batch(std::string_view channel,
                                 std::vector<std::int64_t>* source_seqs) override;

  StoreStatus open_queue(std::int64_t connection_id, std::int64_t queue_id,
                         const OpenIntent& intent, std::int64_t* open_id) override;
  StoreStatus close_queue(std::int64_t open_id) override;

 protected:
  explicit SqlSession(Driver& db) : db_(db) {}

  // Runs body, turning a Failure into its status.  A body that failed for
  // want of space runs once more if the driver could make room (a failed
  // body has rolled back, so running it again is safe).
  template <class Body>
  StoreStatus guarded(Body&& body) {
    db_.prepare_call();
    StoreStatus s = attempt(body);
    if (s == StoreStatus::kNoSpace && db_.make_room()) s = attempt(body);
    return s;
  }
  template <class Body>
  static StoreStatus attempt(Body& body) {
    try {
      return body();
    } catch (const Failure& f) {
      return f.status;
    }
  }

  // Called inside the transaction that registers a connection, and after
  // the one that ends it.
  virtual void connection_registered(std::int64_t /*connection_id*/) {}
  virtual void connection_ended(std::int64_t /*connection_id*/) {}
  // Wakes the getters waiting on a queue, after a committed change that
  // may let them find a message.
  virtual void announce(std::int64_t queue_id) = 0;
  // For a store that keeps uncommitted work outside its tables: adds it to
  // a queue just read (its depth and uncommitted count), and tells whether
  // connections other than except_owner hold any on a queue.
  virtual void add_live_work(QueueDefinition* /*queue*/) {}
  virtual bool holds_live_work(std::int64_t /*queue_id*/, std::int64_t /*except_owner*/) {
    return false;
  }

  // Removes a connection with its open handles and temporary dynamic
  // queues, inside the caller's transaction; 1 if it existed.
  int drop_connection_rows(std::int64_t connection_id);
  // Makes the channel batches recorded in owner's unit of work the
  // channels' last committed ones, inside the caller's transaction.
  void commit_channel_rows(std::int64_t owner);
  // Runs one statement in a transaction of its own; its rows changed.
  std::int64_t run_alone(const char* sql, const Params& params, Durability durability);
  // Whether owner's unit of work holds channel batch records, which its
  // commit must make the last committed ones; batch_done forgets it.
  bool batch_recorded(std::int64_t owner) const { return batch_owners_.count(owner) != 0; }
  void batch_done(std::int64_t owner) { batch_owners_.erase(owner); }

  Driver& db_;

 private:
  std::set<std::int64_t> batch_owners_;
  void read_queues(const std::string& sql, const Params& params, std::vector<QueueDefinition>* out);
};

}  // namespace kxqm::sql
