// sqlite/store.h: the SQLite implementation of Store.
//
// A queue manager is a directory holding store.db (SQLite in WAL mode), the
// wake board file (wake_board.h) and the live board file (live_board.h),
// each opened as store_dir.h says: no links, no second names, nobody's
// files but those the rules allow.  Every session opens its own database
// handle, so the threads of a process and the processes of a machine
// share the store through SQLite's own locking; no write transaction
// outlives one call.  The boards are mapped once for the store and shared
// by its sessions (boards.h).
#pragma once

#include <memory>
#include <string>

#include "store/store.h"

namespace kxqm {

class SqliteBoards;

class SqliteStore : public Store {
 public:
  // Opens the store kept in directory dir.  kNotFound if there is none;
  // kNotAuthorized, with *problem naming the file and what is wrong with
  // it, when a file of the store may not be used.
  static std::unique_ptr<SqliteStore> open(const std::string& dir, StoreStatus* status,
                                           std::string* problem = nullptr);
  // Makes a new store in the empty directory dir for the queue manager qmgr.
  static StoreStatus create(const std::string& dir, const QmgrDefinition& qmgr);

  std::unique_ptr<StoreSession> open_session(StoreStatus* status) override;
  std::string last_error() const override { return last_error_; }

 private:
  SqliteStore(std::string dir, std::shared_ptr<SqliteBoards> boards);
  std::string dir_;
  std::shared_ptr<SqliteBoards> boards_;
  std::string last_error_;
};

}  // namespace kxqm
