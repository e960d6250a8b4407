// sqlite_session.h: one connection's session on a SQLite store.
//
// The methods are split by subject: sqlite_session.cpp holds connections,
// definitions and open handles, sqlite_messages.cpp puts, gets, units of
// work and wake-ups, sqlite_objects.cpp process definitions, queue manager
// attributes, event switches and statistics, sqlite_channels.cpp the
// records that let channels deliver exactly once.
#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include "store/sqlite_db.h"
#include "store/store.h"
#include "store/wake_board.h"

namespace kxqm::sqlite {

// Runs body, turning a SqlError into its StoreStatus.
template <class Body>
StoreStatus guarded(Body&& body) {
  try {
    return body();
  } catch (const SqlError& e) {
    return status_of(e.code);
  }
}

class SqliteSession : public StoreSession {
 public:
  SqliteSession(std::unique_ptr<Database> db, std::shared_ptr<WakeBoard> board);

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
  // Reads queue rows selected by the tail of the query ("WHERE q.id = ?1").
  void read_queues(const char* sql, std::vector<QueueDefinition>* out,
                   const std::function<void(Statement&)>& bind);
  // Backs out one connection's pending rows inside the caller's
  // transaction; adds the queues that got messages back to restored.
  void backout_rows(std::int64_t owner, std::vector<std::int64_t>* restored);
  // Makes the channel batches recorded in owner's unit of work the
  // channels' last committed ones, inside the caller's transaction.
  void commit_channel_rows(std::int64_t owner);
  // Removes a connection with its open handles and temporary dynamic
  // queues, inside the caller's transaction; 1 if it existed.
  int drop_connection_rows(std::int64_t connection_id);
  // Reads why a queue refuses a get: kNotFound, kGetInhibited or kOk.
  StoreStatus get_refusal(std::int64_t queue_id);
  // Makes every committed transaction so far durable on disk.
  void make_durable();
  void announce(const std::vector<std::int64_t>& queues);
  bool persistence_hint(std::int64_t queue_id) const;

  // Runs body as the free guarded() above does.  A full file system is
  // often full of the store's own log: then the log is emptied into the
  // database and cut to nothing, kept small from then on, and body runs
  // once more (a failed body has rolled back, so running it again is
  // safe).  Where even that finds no room, every later call tries again
  // first, before the log can grow into space that was freed meanwhile.
  template <class Body>
  StoreStatus guarded(Body&& body) {
    if (reclaim_pending_ && db_->reclaim_log_space()) reclaim_pending_ = false;
    StoreStatus s = sqlite::guarded(body);
    if (s != StoreStatus::kNoSpace) return s;
    db_->keep_log_small();
    reclaim_pending_ = !db_->reclaim_log_space();
    return reclaim_pending_ ? s : sqlite::guarded(body);
  }

  std::unique_ptr<Database> db_;
  std::shared_ptr<WakeBoard> board_;
  bool reclaim_pending_ = false;
  // Whether the last message seen on a queue was persistent: a guess at the
  // durability the next transaction on it needs, since SQLite fixes that
  // before the transaction starts.
  std::unordered_map<std::int64_t, bool> persistent_hint_;
};

}  // namespace kxqm::sqlite
