// sqlite_session.h: one connection's session on a SQLite store.
//
// The shared SQL session (sql_session.h) does the definitions, connections
// and open handles; this adds what the embedded store does its own way:
// puts, gets and units of work (sqlite_messages.cpp), and recovering the
// work of ended processes, claiming channels and waking waiting getters
// through the wake board (sqlite_session.cpp).
#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include "store/sql_session.h"
#include "store/sqlite_db.h"
#include "store/wake_board.h"

namespace kxqm::sqlite {

class SqliteSession : public sql::SqlSession {
 public:
  SqliteSession(std::unique_ptr<Database> db, std::shared_ptr<WakeBoard> board);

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
  void announce(std::int64_t queue_id) override;

 private:
  // Backs out one connection's pending rows inside the caller's
  // transaction; adds the queues that got messages back to restored.
  void backout_rows(std::int64_t owner, std::vector<std::int64_t>* restored);
  // Reads why a queue refuses a get: kNotFound, kGetInhibited or kOk.
  StoreStatus get_refusal(std::int64_t queue_id);
  // Makes every committed transaction so far durable on disk.
  void make_durable();
  bool persistence_hint(std::int64_t queue_id) const;

  std::unique_ptr<Database> database_;
  std::shared_ptr<WakeBoard> board_;
  // Whether the last message seen on a queue was persistent: a guess at the
  // durability the next transaction on it needs, since SQLite fixes that
  // before the transaction starts.
  std::unordered_map<std::int64_t, bool> persistent_hint_;
};

}  // namespace kxqm::sqlite
