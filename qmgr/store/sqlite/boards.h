// sqlite/boards.h: the two boards of a SQLite store as this process has
// them mapped, shared by the store and all its sessions.
//
// A board whose file was cut short under the process is lost, and a live
// board set up afresh by another process is no longer current (see
// live_board.h); either way the store maps the file again, once, for every
// session that comes back with the boards it had.  A session keeps the
// boards it works on until then, so that what it reads and writes stays on
// one mapping between two looks.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "store/sqlite/live_board.h"
#include "store/sqlite/wake_board.h"
#include "store/store_dir.h"

namespace kxqm {

struct Boards {
  std::shared_ptr<WakeBoard> wake;
  std::shared_ptr<LiveBoard> live;
};

class SqliteBoards {
 public:
  // Maps both boards of the store in dir.  Null with *status and *problem
  // when a board cannot be had.
  static std::shared_ptr<SqliteBoards> open(const StoreDir& dir, StoreStatus* status,
                                            std::string* problem);

  Boards current() const;
  // The boards to use instead of seen, which a session found not intact:
  // the store's current ones when another session has mapped them again
  // already, else the files mapped afresh.  kOk, or why a board cannot be
  // had (with *problem).
  StoreStatus renew(const Boards& seen, Boards* out, std::string* problem);

 private:
  explicit SqliteBoards(std::string dir) : dir_(std::move(dir)) {}
  std::string dir_;
  mutable std::mutex mutex_;
  Boards boards_;
};

}  // namespace kxqm
