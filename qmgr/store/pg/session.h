// pg/session.h: one connection's session on a PostgreSQL store.
//
// The shared SQL session (sql/session.h) does the definitions, connections
// and open handles; this adds what the server store does its own way.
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
// A notification costs every committing transaction a turn at one lock of
// the server, so a put outside a unit of work (the commonest) sends one
// only while somebody listens: a session that starts listening to a queue
// adds 1 to the queue's waiters, writing the queue's row (and names itself
// in listeners), before it first looks for a message.  A put holds that
// row while it decides, so either the put came first and the listener's
// look finds its message, or the listener came first and the put, which
// reads the row as it holds it, sees the waiter and notifies.  A session
// takes its count back when it closes; recover_abandoned takes back those
// of server processes that are gone.  The rarer announcements (commits,
// backouts, a persistent put's second statement) are always sent.
//
// session.cpp holds connections, recovery, channel claims and
// wake-ups; messages.cpp puts, gets and units of work.
#pragma once

#include <memory>
#include <set>
#include <unordered_map>
#include <vector>

#include "store/pg/db.h"
#include "store/sql/session.h"

namespace kxqm::pg {

class PgSession : public sql::SqlSession {
 public:
  PgSession(std::unique_ptr<Server> server, std::string schema, std::int64_t schema_oid);
  ~PgSession() override;

  StoreStatus recover_abandoned(const LivenessCheck& is_alive, int* recovered) override;
  StoreStatus claim_channel(std::string_view channel, std::int64_t connection_id) override;

  StoreStatus put_message(const NewMessage& message, PutResult* result) override;
  StoreStatus take_message(const MessageQuery& query, TakeMode mode, std::int64_t owner,
                           std::span<std::uint8_t> buffer, bool accept_truncated,
                           FoundMessage* out) override;
  StoreStatus commit(std::int64_t owner) override;
  StoreStatus backout(std::int64_t owner) override;

  std::uint32_t change_mark(std::int64_t queue_id) override;
  void wait_for_change(std::int64_t queue_id, std::uint32_t mark,
                       std::chrono::milliseconds timeout) override;

 protected:
  void connection_registered(std::int64_t connection_id) override;
  void connection_ended(std::int64_t connection_id) override;
  void announce(std::int64_t queue_id) override;

 private:
  // Backs out one connection's pending rows inside the caller's
  // transaction, announcing the queues that got messages back.
  void backout_rows(std::int64_t owner);
  // The second key of a connection's advisory lock.
  static std::int64_t lock_key(std::int64_t connection_id);
  // The registered connection that holds a persistent message between the
  // two statements of a put outside a unit of work; 0 when there is none.
  std::int64_t finishing_connection() const;
  // Counts the notifications that have arrived.
  void take_notifications();
  // Takes back the waiter counts of server processes that are gone.
  void forget_gone_listeners();

  std::unique_ptr<Server> server_;
  std::string schema_;
  std::string channel_prefix_;  // of the notification channels: kxqm<oid>_
  std::int64_t lock_space_;
  // Connections registered through this session (their locks are ours).
  std::set<std::int64_t> own_connections_;
  std::set<std::int64_t> listening_;  // queues
  std::unordered_map<std::int64_t, std::uint32_t> marks_;
};

}  // namespace kxqm::pg
