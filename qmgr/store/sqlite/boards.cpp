// sqlite/boards.cpp: mapping a SQLite store's boards, and again when they
// were lost (see the header).
#include "store/sqlite/boards.h"

namespace kxqm {

std::shared_ptr<SqliteBoards> SqliteBoards::open(const StoreDir& dir, StoreStatus* status,
                                                 std::string* problem) {
  std::shared_ptr<SqliteBoards> boards(new SqliteBoards(dir.path()));
  boards->boards_.wake = WakeBoard::open(dir, status, problem);
  if (!boards->boards_.wake) return nullptr;
  boards->boards_.live = LiveBoard::open(dir, status, problem);
  if (!boards->boards_.live) return nullptr;
  return boards;
}

// The copy shares ownership, so the boards a session holds outlive their replacement by renew().
Boards SqliteBoards::current() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return boards_;
}

// The mutex is held while files are mapped, so sessions that lost the same board take turns: the
// first replaces W1 by W2, and the second, still passing W1 as seen, finds W2 good and gets it
// without opening anything.
StoreStatus SqliteBoards::renew(const Boards& seen, Boards* out, std::string* problem) {
  std::lock_guard<std::mutex> lock(mutex_);
  const bool wake_renewed = boards_.wake != seen.wake;
  const bool live_renewed = boards_.live != seen.live;
  const bool wake_good = wake_renewed ? !boards_.wake->lost() : !seen.wake->lost();
  const bool live_good = live_renewed ? boards_.live->current() : seen.live->current();
  if (wake_good && live_good) {
    *out = boards_;
    return StoreStatus::kOk;
  }
  StoreDir dir;
  StoreStatus status = StoreStatus::kOk;
  if (!StoreDir::open(dir_, &dir, &status, problem)) return status;
  // Built in a copy: a board still good is carried over, and a failure below leaves boards_
  // unchanged.
  Boards fresh = boards_;
  if (!wake_good) fresh.wake = WakeBoard::open(dir, &status, problem);
  // Not tried once the wake board failed, so status and problem keep that first failure.
  if (fresh.wake && !live_good) fresh.live = LiveBoard::open(dir, &status, problem);
  if (!fresh.wake || !fresh.live) return status;
  boards_ = fresh;
  *out = boards_;
  return StoreStatus::kOk;
}

}  // namespace kxqm
