// sqlite_store.cpp: opening and creating SQLite queue manager stores.
#include "store/sqlite_store.h"

#include <sys/stat.h>

#include <cerrno>

#include "store/live_board.h"
#include "store/schema_sql.h"
#include "store/sqlite_schema.h"
#include "store/sqlite_session.h"
#include "store/wake_board.h"

namespace kxqm {

namespace {
// Keeps a store as a database file and two board files in one directory, with all paths derived
// from it here. Creating lays down the schema and then the boards; opening checks the database
// file and opens the boards once. Each session then gets its own database connection but shares
// the boards, and the schema version is checked per session, not in open.
std::string db_path(const std::string& dir) {
  return dir + "/store.db";
}
std::string board_path(const std::string& dir) {
  return dir + "/wake";
}
std::string live_path(const std::string& dir) {
  return dir + "/live";
}
// Why a board could not be had, from errno.
StoreStatus board_failure() {
  // Reads errno, so it must run before any other call can overwrite it. A full disk and an
  // exhausted quota both count as no space.
  return errno == ENOSPC || errno == EDQUOT ? StoreStatus::kNoSpace : StoreStatus::kFailed;
}
}  // namespace

SqliteStore::SqliteStore(std::string dir, std::shared_ptr<WakeBoard> board,
                         std::shared_ptr<LiveBoard> live)
    : dir_(std::move(dir)), board_(std::move(board)), live_(std::move(live)) {}

std::unique_ptr<SqliteStore> SqliteStore::open(const std::string& dir, StoreStatus* status) {
  struct stat st {};
  if (stat(db_path(dir).c_str(), &st) != 0) {
    *status = StoreStatus::kNotFound;
    return nullptr;
  }
  if (!S_ISREG(st.st_mode)) {
    *status = StoreStatus::kDamaged;
    return nullptr;
  }
  std::shared_ptr<WakeBoard> board = WakeBoard::open(board_path(dir));
  // The live board is not tried when the wake board failed, so errno still tells of the first
  // failure.
  std::shared_ptr<LiveBoard> live = board ? LiveBoard::open(live_path(dir)) : nullptr;
  if (!live) {
    *status = board_failure();
    return nullptr;
  }
  *status = StoreStatus::kOk;
  return std::unique_ptr<SqliteStore>(new SqliteStore(dir, std::move(board), std::move(live)));
}

StoreStatus SqliteStore::create(const std::string& dir, const QmgrDefinition& qmgr) {
  StoreStatus status;
  auto db = sqlite::Database::open(db_path(dir), true, &status);
  if (!db) return status;
  try {
    sqlite::create_schema(*db, qmgr);
  } catch (const sql::Failure& f) {
    return f.status;
  }
  // The boards are opened only to bring their files into being and are let go at once.
  return WakeBoard::open(board_path(dir)) && LiveBoard::open(live_path(dir)) ? StoreStatus::kOk
                                                                             : board_failure();
}

std::unique_ptr<StoreSession> SqliteStore::open_session(StoreStatus* status) {
  last_error_.clear();
  auto db = sqlite::Database::open(db_path(dir_), false, status);
  if (!db) return nullptr;
  if (std::string problem = sql::version_problem(sql::stored_schema_version(*db));
      !problem.empty()) {
    last_error_ = "the store in " + dir_ + " cannot be used: " + problem;
    *status = StoreStatus::kDamaged;
    return nullptr;
  }
  return std::make_unique<sqlite::SqliteSession>(std::move(db), board_, live_);
}

}  // namespace kxqm
