// sqlite_db.cpp: the SQLite handle, statement and transaction wrappers.
#include "store/sqlite_db.h"

#include <sys/statvfs.h>

#include <cerrno>
#include <climits>
#include <ctime>

namespace kxqm::sqlite {

namespace {

// Free space below which a store keeps its log small from the start.
constexpr std::uint64_t kLowSpaceBytes = 32ULL * 1024 * 1024;

// How long a statement waits for another writer before giving up.
constexpr long kBusyTimeoutUs = 60L * 1000 * 1000;

// Waits for the write lock in short, growing naps: other writers hold it
// for one short transaction only, so waking often keeps competing
// processes moving (SQLite's own handler sleeps up to 100 ms at a time).
int busy_wait(void* /*unused*/, int attempt) {
  long nap_us = attempt < 6 ? 50L << attempt : 2000;
  long waited_us = attempt < 6 ? (50L << attempt) - 50 : 3150 + (attempt - 6) * 2000L;
  if (waited_us > kBusyTimeoutUs) return 0;
  timespec ts{0, nap_us * 1000};
  nanosleep(&ts, nullptr);
  return 1;
}

}  // namespace

StoreStatus status_of(int code) {
  switch (code & 0xff) {
    case SQLITE_OK:
    case SQLITE_DONE:
    case SQLITE_ROW:
      return StoreStatus::kOk;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return StoreStatus::kBusy;
    case SQLITE_FULL:
      return StoreStatus::kNoSpace;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_CANTOPEN:
    case SQLITE_SCHEMA:
      return StoreStatus::kDamaged;
    default:
      return StoreStatus::kFailed;
  }
}

bool out_of_space(sqlite3* db, int code) {
  switch (code & 0xff) {
    case SQLITE_FULL:
      return true;
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN: {
      // A write, or the growth of the log or its index, that the file
      // system refused for want of blocks comes back as an I/O error.
      int error = db ? sqlite3_system_errno(db) : 0;
      return error == ENOSPC || error == EDQUOT;
    }
    default:
      return false;
  }
}

void throw_error(sqlite3* db, int code) {
  if (out_of_space(db, code)) code = SQLITE_FULL;
  throw SqlError{code, db ? sqlite3_errmsg(db) : sqlite3_errstr(code)};
}

Statement::Statement(sqlite3* db, const char* sql) : db_(db) {
  int rc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr);
  if (rc != SQLITE_OK) throw_error(db, rc);
}

Statement::~Statement() {
  sqlite3_finalize(stmt_);
}

Statement& Statement::bind(int index, std::int64_t value) {
  int rc = sqlite3_bind_int64(stmt_, index, value);
  if (rc != SQLITE_OK) throw_error(db_, rc);
  return *this;
}

Statement& Statement::bind_text(int index, std::string_view value) {
  if (value.size() > INT_MAX) throw SqlError{SQLITE_TOOBIG, "text too long"};
  int rc = sqlite3_bind_text(stmt_, index, value.data(), static_cast<int>(value.size()),
                             SQLITE_TRANSIENT);
  if (rc != SQLITE_OK) throw_error(db_, rc);
  return *this;
}

Statement& Statement::bind_blob(int index, std::span<const std::uint8_t> value) {
  if (value.size() > INT_MAX) throw SqlError{SQLITE_TOOBIG, "value too long"};
  // SQLITE_STATIC: every caller keeps the bytes alive until the step is done.
  int rc = value.empty() ? sqlite3_bind_zeroblob(stmt_, index, 0)
                         : sqlite3_bind_blob(stmt_, index, value.data(),
                                             static_cast<int>(value.size()), SQLITE_STATIC);
  if (rc != SQLITE_OK) throw_error(db_, rc);
  return *this;
}

Statement& Statement::bind_null(int index) {
  int rc = sqlite3_bind_null(stmt_, index);
  if (rc != SQLITE_OK) throw_error(db_, rc);
  return *this;
}

bool Statement::step() {
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  throw_error(db_, rc);
}

void Statement::run() {
  while (step()) {
  }
}

void Statement::reset() {
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

std::int64_t Statement::column_int(int index) const {
  return sqlite3_column_int64(stmt_, index);
}

bool Statement::column_is_null(int index) const {
  return sqlite3_column_type(stmt_, index) == SQLITE_NULL;
}

std::string Statement::column_text(int index) const {
  const auto* p = sqlite3_column_text(stmt_, index);
  int n = sqlite3_column_bytes(stmt_, index);
  if (p == nullptr || n <= 0) return {};
  return std::string(reinterpret_cast<const char*>(p), static_cast<std::size_t>(n));
}

std::span<const std::uint8_t> Statement::column_blob(int index) const {
  const void* p = sqlite3_column_blob(stmt_, index);
  int n = sqlite3_column_bytes(stmt_, index);
  if (p == nullptr || n <= 0) return {};
  return {static_cast<const std::uint8_t*>(p), static_cast<std::size_t>(n)};
}

std::unique_ptr<Database> Database::open(const std::string& path, bool create,
                                         StoreStatus* status) {
  sqlite3* db = nullptr;
  // Each session's handle is used by one thread at a time, so SQLite's own
  // per-call mutex is not needed.
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
  int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    const bool no_space = out_of_space(db, rc);
    sqlite3_close_v2(db);
    *status = no_space                ? StoreStatus::kNoSpace
              : rc == SQLITE_CANTOPEN ? StoreStatus::kNotFound
                                      : status_of(rc);
    return nullptr;
  }
  std::unique_ptr<Database> out(new Database(db));
  sqlite3_extended_result_codes(db, 0);
  sqlite3_busy_handler(db, busy_wait, nullptr);
  try {
    out->exec("PRAGMA journal_mode=WAL");
    out->exec("PRAGMA foreign_keys=OFF");
    out->set_full_sync(true);
  } catch (const SqlError& e) {
    *status = status_of(e.code);
    return nullptr;
  }
  // On a file system short of space the log must not eat what is left:
  // by default it grows to some megabytes before it is copied back.
  struct statvfs fs {};
  if (statvfs(path.c_str(), &fs) == 0 &&
      static_cast<std::uint64_t>(fs.f_bavail) * fs.f_frsize < kLowSpaceBytes) {
    out->keep_log_small();
    out->reclaim_log_space();
  }
  *status = StoreStatus::kOk;
  return out;
}

Database::~Database() {
  cache_.clear();
  sqlite3_close_v2(db_);
}

void Database::exec(const char* sql) {
  int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) throw_error(db_, rc);
}

StatementUse Database::statement(const char* sql) {
  auto& slot = cache_[sql];
  if (!slot) slot = std::make_unique<Statement>(db_, sql);
  return StatementUse(*slot);
}

bool Database::reclaim_log_space() {
  return sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr) ==
         SQLITE_OK;
}

void Database::keep_log_small() {
  if (small_log_) return;
  small_log_ = true;
  // Pages of the log are copied into the database after every 16, and a
  // log that has been copied whole is cut back to 64 KiB.
  sqlite3_exec(db_, "PRAGMA wal_autocheckpoint=16; PRAGMA journal_size_limit=65536", nullptr,
               nullptr, nullptr);
}

void Database::set_full_sync(bool full) {
  int mode = full ? 2 : 1;
  if (mode == sync_mode_) return;
  exec(full ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL");
  sync_mode_ = mode;
}

Transaction::Transaction(Database& db, Kind kind) : db_(db) {
  db_.statement(kind == kWrite ? "BEGIN IMMEDIATE" : "BEGIN")->run();
  open_ = true;
}

Transaction::~Transaction() {
  if (open_) sqlite3_exec(db_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void Transaction::commit() {
  db_.statement("COMMIT")->run();
  open_ = false;
}

}  // namespace kxqm::sqlite
