// sqlite/read_ahead.h: the messages a get under syncpoint read beyond the
// one it took, for the next gets of its unit of work.
//
// The search of a get under syncpoint (take_claimed, claimed_gets.cpp) is
// one statement over the queue's messages in delivery order.  Once a unit
// has got a message, or its last unit got more than one, the search keeps
// the rows it steps over and those after the message it found, with the
// queue's row as that statement read it and the store's commit mark taken
// before (db.h).  While the mark stays the same nothing was committed
// since, here or in any other process, so the rows are still what the
// database holds: the next get of the unit takes its message from them,
// passing over those that units of work have claimed meanwhile (a claim on
// the live board changes no row), instead of reading again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "store/sql/driver.h"
#include "store/sqlite/db.h"
#include "store/sqlite/live_board.h"
#include "store/store.h"

namespace kxqm::sqlite {

class ReadAhead {
 public:
  // What is read ahead at most.
  static constexpr std::size_t kMessages = 16;
  static constexpr std::size_t kBytes = 64 * 1024;

  // Whether a get of query may be served from what was read ahead: one
  // that asks for the next message of the queue, nothing more.
  static bool serves(const MessageQuery& query) {
    return query.msg_id == nullptr && query.correl_id == nullptr && !query.after &&
           !query.exact_seq;
  }

  // Forgets what was read, before a search of its own or when the board on
  // which claims were judged is gone.
  void forget();
  // Keeps the candidate row r is on (sql::kCandidateColumns from column 0)
  // while there is room.
  void keep(const sql::Rows& r);
  bool full() const { return count_ == kMessages || bytes_ >= kBytes; }
  // What was kept belongs to query's queue, read under mark, with the
  // queue's columns of r from column at on (as sql::candidate_with_queue_sql
  // has them after the candidate's).
  void belongs_to(const MessageQuery& query, const Database::CommitMark& mark, const sql::Rows& r,
                  int at);
  // The first message kept that no unit of work has claimed on board and
  // that has not expired, as the search would find it now: copied into out
  // and buffer as read_candidate copies, *truncated as it says, and
  // *inhibited from the queue's row.  False when nothing is kept for
  // query, something was committed since (now is not the mark it was read
  // under), or every message kept is taken.
  bool next(const MessageQuery& query, const Database::CommitMark& now, const LiveBoard& board,
            std::span<std::uint8_t> buffer, bool accept_truncated, FoundMessage* out,
            bool* truncated, bool* inhibited) const;

 private:
  struct Message {
    FoundMessage found;  // as read_candidate reads it
    std::vector<std::uint8_t> data;
  };
  std::int64_t queue_id_ = 0;  // 0: kept for no queue (yet)
  DeliveryOrder order_ = DeliveryOrder::kPriority;
  Database::CommitMark mark_;
  bool inhibited_ = false;
  // depth, max_depth, depth_low_event, depth_low_limit,
  // service_interval_event and service_interval of the queue's row.
  std::int32_t queue_columns_[6] = {};
  std::size_t count_ = 0;
  std::size_t bytes_ = 0;
  std::vector<Message> messages_;  // count_ of them are current; kept for reuse
};

}  // namespace kxqm::sqlite
