// sqlite/store.cpp: opening and creating SQLite queue manager stores, and
// the embedded store's entry points for the factory (drivers.h).
#include "store/sqlite/store.h"

#include "store/drivers.h"
#include "store/sql/schema.h"
#include "store/sqlite/boards.h"
#include "store/sqlite/schema.h"
#include "store/sqlite/session.h"
#include "store/store_dir.h"

namespace kxqm {

SqliteStore::SqliteStore(std::string dir, std::shared_ptr<SqliteBoards> boards)
    : dir_(std::move(dir)), boards_(std::move(boards)) {}

// Checks the directory, then that the database file is there, then opens the boards that the
// store's sessions will share. The database itself is opened for each session, so a wrong schema
// version shows up in open_session, not here.
std::unique_ptr<SqliteStore> SqliteStore::open(const std::string& dir, StoreStatus* status,
                                               std::string* problem) {
  std::string ignored;
  // Callers may pass null for problem; the calls below then write to a local string.
  if (problem == nullptr) problem = &ignored;
  StoreDir d;
  if (!StoreDir::open(dir, &d, status, problem)) return nullptr;
  bool exists = false;
  struct stat st {};
  *status = d.check_file(sqlite::Database::kFileName, &exists, &st, problem);
  if (*status != StoreStatus::kOk) return nullptr;
  if (!exists) {
    *status = StoreStatus::kNotFound;
    return nullptr;
  }
  std::shared_ptr<SqliteBoards> boards = SqliteBoards::open(d, status, problem);
  if (!boards) return nullptr;
  *status = StoreStatus::kOk;
  return std::unique_ptr<SqliteStore>(new SqliteStore(dir, std::move(boards)));
}

// Makes the database and its tables before the boards. Callers get only a status, as the problem
// text ends with this call.
StoreStatus SqliteStore::create(const std::string& dir, const QmgrDefinition& qmgr) {
  StoreStatus status;
  std::string problem;
  StoreDir d;
  if (!StoreDir::open(dir, &d, &status, &problem)) return status;
  auto db = sqlite::Database::open(d, true, &status, &problem);
  if (!db) return status;
  // create_schema reports failure by throwing; here it becomes a status like the others.
  try {
    sqlite::create_schema(*db, qmgr);
  } catch (const sql::Failure& f) {
    return f.status;
  }
  // The boards are dropped again at once; only whether they could be opened counts, and status is
  // read only when they could not.
  return SqliteBoards::open(d, &status, &problem) ? StoreStatus::kOk : status;
}

// Each session owns a database connection of its own but shares the store's boards, through which
// sessions wake each other and see uncommitted work.
std::unique_ptr<StoreSession> SqliteStore::open_session(StoreStatus* status) {
  // Cleared so that an earlier call's failure is not taken for this one's.
  last_error_.clear();
  StoreDir d;
  if (!StoreDir::open(dir_, &d, status, &last_error_)) return nullptr;
  auto db = sqlite::Database::open(d, false, status, &last_error_);
  if (!db) return nullptr;
  // An empty text means the version can be used. Otherwise db closes on return, before any session
  // exists.
  if (std::string problem = sql::version_problem(sql::stored_schema_version(*db));
      !problem.empty()) {
    last_error_ = "the store in " + dir_ + " cannot be used: " + problem;
    *status = StoreStatus::kDamaged;
    return nullptr;
  }
  return std::make_unique<sqlite::SqliteSession>(std::move(db), boards_);
}

}  // namespace kxqm

namespace kxqm::drivers {

std::unique_ptr<Store> open_embedded(const std::string& dir, StoreStatus* status,
                                     std::string* problem) {
  return SqliteStore::open(dir, status, problem);
}

StoreStatus create_embedded(const std::string& dir, const QmgrDefinition& qmgr) {
  return SqliteStore::create(dir, qmgr);
}

}  // namespace kxqm::drivers
