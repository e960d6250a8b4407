// pg_session.h: one connection's session on a PostgreSQL store.
//
// Units of work are the same pending rows as in the SQLite store, so a
// unit of work never holds a database transaction (nor a lock) open
// between calls: every method is one short transaction, most of them one
// statement.  Competing getters claim rows with FOR UPDATE SKIP LOCKED and
// never wait for each other's messages.
//
// A registered connection holds a session-level advisory lock, keyed by
// the schema's object id and the connection's id, for as long as its
// database session lives.  When the session ends (the process died, the
// machine or network went away and the server noticed, or the session was
// closed after an error) the lock goes with it, and recover_abandoned on
// any machine finds the connection's lock free and backs out its work.
//
// Wake-ups are notifications on a channel per queue, named from the
// schema's object id and the queue's id (kxqm<oid>_<id>, short and unique
// in the database), with the queue's id as payload, sent in the
// transaction that makes messages available; a session listens to a queue
// from its first change_mark for it on, and counts the notifications.
//
// The methods are split by subject as in the SQLite store: pg_session.cpp
// (connections, definitions, open handles), pg_messages.cpp, pg_objects.cpp
// and pg_channels.cpp.
#pragma once

#include <memory>
#include <set>
#include <unordered_map>
#include <vector>

#include "store/pg_db.h"
#include "store/store.h"

namespace kxqm::pg {

class PgSession : public StoreSession {
 public:
  PgSession(std::unique_ptr<Server> server, std::string schema, std::int64_t schema_oid);

  StoreStatus register_connection(const ProcessIdentity& process, std::string_view appl_name,
                                  std::int64_t* connection_id) override;
  StoreStatus end_connection(std::int64_t connection_id) override;
  StoreStatus recover_abandoned(const LivenessCheck& is_alive, int* recovered) override;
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
  StoreStatus reset_statistics(std::int64_t queue_id, std::int64_t now_ms,
                               QueueStatistics* out) override;
  StoreStatus read_activity(std::int64_t queue_id, QueueActivity* out) override;
  StoreStatus change_qmgr(const QmgrDefinition& definition) override;

  StoreStatus find_process(std::string_view name, ProcessDefinition* out) override;
  StoreStatus list_processes(std::vector<ProcessDefinition>* out) override;
  StoreStatus create_process(ProcessDefinition* definition) override;
  StoreStatus replace_process(const ProcessDefinition& definition) override;
  StoreStatus delete_process(std::int64_t process_id) override;

  StoreStatus claim_channel(std::string_view channel, std::int64_t connection_id) override;
  StoreStatus release_channel(std::string_view channel, std::int64_t connection_id) override;
  StoreStatus record_channel_batch(std::int64_t owner, std::string_view channel,
                                   std::span<const std::int64_t> source_seqs) override;
  StoreStatus last_channel_batch(std::string_view channel,
                                 std::vector<std::int64_t>* source_seqs) override;

  StoreStatus open_queue(std::int64_t connection_id, std::int64_t queue_id,
                         const OpenIntent& intent, std::int64_t* open_id) override;
  StoreStatus close_queue(std::int64_t open_id) override;

  StoreStatus put_message(const NewMessage& message, PutResult* result) override;
  StoreStatus take_message(const MessageQuery& query, TakeMode mode, std::int64_t owner,
                           std::span<std::uint8_t> buffer, bool accept_truncated,
                           FoundMessage* out) override;
  StoreStatus commit(std::int64_t owner) override;
  StoreStatus backout(std::int64_t owner) override;

  std::uint32_t change_mark(std::int64_t queue_id) override;
  void wait_for_change(std::int64_t queue_id, std::uint32_t mark,
                       std::chrono::milliseconds timeout) override;

 private:
  void read_queues(const std::string& sql, const Params& params, std::vector<QueueDefinition>* out);
  // Backs out one connection's pending rows inside the caller's
  // transaction, announcing the queues that got messages back.
  void backout_rows(std::int64_t owner);
  // Removes a connection with its open handles and temporary dynamic
  // queues, inside the caller's transaction; 1 if it existed.
  int drop_connection_rows(std::int64_t connection_id);
  // Notifies waiting getters (at the commit of the caller's transaction).
  void announce(std::int64_t queue_id);
  // The second key of a connection's advisory lock.
  static std::int64_t lock_key(std::int64_t connection_id);
  // The registered connection that holds a persistent message between the
  // two statements of a put outside a unit of work; 0 when there is none.
  std::int64_t finishing_connection() const;
  // Counts the notifications that have arrived.
  void take_notifications();

  std::unique_ptr<Server> server_;
  std::string schema_;
  std::string channel_prefix_;  // of the notification channels: kxqm<oid>_
  std::int64_t lock_space_;
  // Connections registered through this session (their locks are ours).
  std::set<std::int64_t> own_connections_;
  std::set<std::int64_t> listening_;  // queues
  std::unordered_map<std::int64_t, std::uint32_t> marks_;
};

// Runs body, turning a PgError into its StoreStatus.
template <class Body>
StoreStatus guarded(Body&& body) {
  try {
    return body();
  } catch (const PgError& e) {
    return e.status;
  }
}

}  // namespace kxqm::pg
