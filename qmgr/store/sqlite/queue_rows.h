// sqlite/queue_rows.h: what the SQLite message path reads and writes of
// the queues' rows.
//
// A queue's row holds its attributes, its committed depth (the messages
// available and put pending; what uncommitted work on the live board adds
// is the board's, live_board.h) and its statistics.  The row's count moves
// in the same transaction as the messages: +1 for every message written
// (also put pending), -1 for every one removed (also got pending), back
// again on backout.  Every read and write of a queue's row by puts, gets,
// commits and backouts is here, so that what keeps those counts is one
// thing to change.
//
// The rows known by commit mark: a put outside a transaction reads what it
// needs of its queue (PutTarget) from what this session read last, as long
// as the store's commit mark (db.h) is the one taken before that read:
// then nothing was committed since, here or in any other process.
#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>

#include "store/sql/driver.h"
#include "store/sqlite/db.h"
#include "store/store.h"

namespace kxqm::sqlite {

// A queue's attributes as a put needs them, and its depth.
struct PutTarget {
  bool inhibit_put = false;
  std::int64_t max_msg_length = 0;
  std::int64_t depth = 0;  // the row's count
  std::int64_t max_depth = 0;
  std::int32_t def_priority = 0;
  std::int32_t def_persistence = 0;
  std::int64_t delivery_sequence = 0;
  bool trigger_control = false;
  bool depth_high_event = false;
  std::int32_t depth_high_limit = 0;
  std::int32_t service_interval_event = 0;
  std::int32_t service_interval = 0;
};

// Each method runs inside the caller's transaction (or alone), and throws
// sql::Failure as the driver does.
class QueueRows {
 public:
  explicit QueueRows(Database& db) : db_(db) {}

  // Reads what a put needs of a queue; false when there is no queue.
  bool read_target(std::int64_t queue_id, PutTarget* target);
  // The same, from what was read last when nothing was committed since;
  // outside transactions only.
  bool read_target_known(std::int64_t queue_id, PutTarget* target);
  // Why a queue refuses a get: kNotFound, kGetInhibited or kOk.
  StoreStatus get_refusal(std::int64_t queue_id);
  // The delivery sequence of a queue; none when it has gone.
  std::optional<std::int64_t> delivery_sequence(std::int64_t queue_id);

  // Counts one put on a queue's row and reads the row as it was before
  // (target) and its high depth; false when there is no queue.
  bool count_put(std::int64_t queue_id, PutTarget* target, std::int64_t* high_depth);
  void raise_high_depth(std::int64_t queue_id, std::int64_t depth);
  // Counts n committed puts and reads the delivery sequence they are
  // ranked by; none when the queue has gone.
  std::optional<std::int64_t> count_committed_puts(std::int64_t queue_id, std::int64_t n);
  // Counts one get on a queue's row and reads the row as it is after
  // (depth, max_depth, depth-low switch and limit, service interval
  // settings) into out; fails with the queue's refusal when gets were
  // inhibited or the queue removed meanwhile (the caller rolls back).
  StoreStatus count_get(std::int64_t queue_id, FoundMessage* out);
  // Counts n committed gets.
  void count_committed_gets(std::int64_t queue_id, std::int64_t n);
  // Moves a queue's depth by change (puts pending written, messages
  // restored or discarded).
  void change_depth(std::int64_t queue_id, std::int64_t change);

 private:
  static void read_target_row(const sql::Rows& row, PutTarget* target);
  struct KnownTarget {
    PutTarget target;
    Database::CommitMark mark;
  };
  Database& db_;
  std::unordered_map<std::int64_t, KnownTarget> known_;
};

}  // namespace kxqm::sqlite
