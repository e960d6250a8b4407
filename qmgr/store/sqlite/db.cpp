// sqlite/db.cpp: the SQLite driver: handle, statements, rows and
// transactions.
#include "store/sqlite/db.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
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

sqlite3_stmt* stmt(void* handle) {
  return static_cast<sqlite3_stmt*>(handle);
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
  throw sql::Failure{out_of_space(db, code) ? StoreStatus::kNoSpace : status_of(code)};
}

std::unique_ptr<Database> Database::open(const StoreDir& dir, bool create, StoreStatus* status,
                                         std::string* problem) {
  // The database and its log files are judged before SQLite opens them;
  // SQLite itself then refuses a link anywhere on the (resolved) path, and
  // opens the file without following one, so what it opens is a file of
  // the directory just judged.
  struct stat judged {};
  bool found = false;
  StoreStatus checked = dir.check_file(kFileName, &found, &judged, problem);
  for (const char* log : {"store.db-wal", "store.db-shm"}) {
    struct stat st {};
    bool exists = false;
    if (checked == StoreStatus::kOk) checked = dir.check_file(log, &exists, &st, problem);
  }
  if (checked != StoreStatus::kOk) {
    *status = checked;
    return nullptr;
  }
  if (!found && !create) {
    *status = StoreStatus::kNotFound;
    return nullptr;
  }
  const std::string path = dir.resolved() + "/" + kFileName;
  sqlite3* db = nullptr;
  // Each session's handle is used by one thread at a time, so SQLite's own
  // per-call mutex is not needed.
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW |
              (create ? SQLITE_OPEN_CREATE : 0);
  int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    const bool no_space = out_of_space(db, rc);
    sqlite3_close_v2(db);
    *status = no_space                ? StoreStatus::kNoSpace
              : rc == SQLITE_CANTOPEN ? StoreStatus::kNotFound
                                      : status_of(rc);
    return nullptr;
  }
  // Swapped between the look and the open: refused all the same.
  struct stat opened {};
  if (found && (lstat(path.c_str(), &opened) != 0 || opened.st_dev != judged.st_dev ||
                opened.st_ino != judged.st_ino)) {
    sqlite3_close_v2(db);
    *status = StoreStatus::kNotAuthorized;
    *problem = dir.path() + "/" + kFileName + ": it was replaced while being opened";
    return nullptr;
  }
  std::unique_ptr<Database> out(new Database(db));
  sqlite3_extended_result_codes(db, 0);
  sqlite3_busy_handler(db, busy_wait, nullptr);
  try {
    out->exec("PRAGMA journal_mode=WAL");
    {
      sql::Rows mode = out->run("PRAGMA journal_mode");
      out->wal_ = mode.next() && mode.text(0) == "wal";
    }
    out->exec("PRAGMA foreign_keys=OFF");
    out->set_full_sync(true);
  } catch (const sql::Failure& f) {
    *status = f.status;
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
  for (auto& [sql, s] : cache_) sqlite3_finalize(s);
  sqlite3_close_v2(db_);
}

void Database::exec(const char* sql) {
  int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) throw_error(db_, rc);
}

sqlite3_stmt* Database::prepared(const char* sql) {
  auto [it, added] = cache_.try_emplace(sql, nullptr);
  if (added) {
    int rc = sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &it->second, nullptr);
    if (rc != SQLITE_OK) {
      cache_.erase(it);
      throw_error(db_, rc);
    }
  }
  return it->second;
}

sql::Rows Database::run(const char* sql, const sql::Params& params) {
  sqlite3_stmt* s = prepared(sql);
  using Kind = sql::Params::Kind;
  // Values past the statement's last parameter are left unused.
  const int count = std::min(params.count(), sqlite3_bind_parameter_count(s));
  for (int i = 0; i < count; ++i) {
    const sql::Params::Value& v = params[i];
    int rc = SQLITE_OK;
    if (v.size > INT_MAX) rc = SQLITE_TOOBIG;
    switch (v.kind) {
      case Kind::kNull:
        rc = sqlite3_bind_null(s, i + 1);
        break;
      case Kind::kInteger:
        rc = sqlite3_bind_int64(s, i + 1, v.integer);
        break;
      case Kind::kName:
      case Kind::kText:
        // Copied: the text may be a temporary of the caller's expression.
        if (rc == SQLITE_OK)
          rc = sqlite3_bind_text(s, i + 1, v.size ? v.data : "", static_cast<int>(v.size),
                                 SQLITE_TRANSIENT);
        break;
      case Kind::kBytes:
        // Not copied: message contents outlive the statement.
        if (rc == SQLITE_OK)
          rc = v.size == 0
                   ? sqlite3_bind_zeroblob(s, i + 1, 0)
                   : sqlite3_bind_blob(s, i + 1, v.data, static_cast<int>(v.size), SQLITE_STATIC);
        break;
    }
    if (rc != SQLITE_OK) {
      sqlite3_clear_bindings(s);
      throw_error(db_, rc);
    }
  }
  int rc = sqlite3_step(s);
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    throw_error(db_, rc);
  }
  return sql::Rows(this, s, rc == SQLITE_ROW);
}

std::int64_t Database::insert(const char* sql, const sql::Params& params) {
  run(sql, params);
  return sqlite3_last_insert_rowid(db_);
}

bool Database::step(void* handle, int* row) {
  int rc = sqlite3_step(stmt(handle));
  if (rc == SQLITE_ROW) {
    ++*row;
    return true;
  }
  if (rc == SQLITE_DONE) return false;
  throw_error(db_, rc);
}

bool Database::is_null(void* handle, int, int col) {
  return sqlite3_column_type(stmt(handle), col) == SQLITE_NULL;
}

std::int64_t Database::integer(void* handle, int, int col) {
  return sqlite3_column_int64(stmt(handle), col);
}

std::span<const std::uint8_t> Database::bytes(void* handle, int, int col) {
  const void* p = sqlite3_column_blob(stmt(handle), col);
  int n = sqlite3_column_bytes(stmt(handle), col);
  if (p == nullptr || n <= 0) return {};
  return {static_cast<const std::uint8_t*>(p), static_cast<std::size_t>(n)};
}

std::int64_t Database::changed(void*) {
  return sqlite3_changes64(db_);
}

void Database::finish(void* handle) noexcept {
  sqlite3_reset(stmt(handle));
  sqlite3_clear_bindings(stmt(handle));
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

Database::CommitMark Database::commit_mark() {
  CommitMark mark;
  if (!wal_) return mark;
  if (wal_index_ == nullptr) {
    // The log's index is shared memory that SQLite maps for the handle
    // once the handle has read the database; its first page begins with
    // two copies of the log's header.
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(db_, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK ||
        file == nullptr || file->pMethods == nullptr || file->pMethods->iVersion < 2 ||
        file->pMethods->xShmMap == nullptr)
      return mark;
    volatile void* page = nullptr;
    constexpr int kIndexPage = 32768;
    if (file->pMethods->xShmMap(file, 0, kIndexPage, 0, &page) != SQLITE_OK || page == nullptr)
      return mark;
    wal_index_ = page;
  }
  // A writer writes the second copy, then the first: the two read in the
  // other order and found equal are one header, not half of two.
  constexpr int kWords = 12;
  const auto* copies = static_cast<const volatile std::uint32_t*>(wal_index_);
  std::uint32_t second[kWords];
  for (int i = 0; i < kWords; ++i)
    mark.words[i] = __atomic_load_n(const_cast<const std::uint32_t*>(copies + i), __ATOMIC_ACQUIRE);
  for (int i = 0; i < kWords; ++i)
    second[i] =
        __atomic_load_n(const_cast<const std::uint32_t*>(copies + kWords + i), __ATOMIC_ACQUIRE);
  // The byte after the change counter says whether the header was set up.
  const bool set_up = (reinterpret_cast<const std::uint8_t*>(mark.words)[12]) != 0;
  mark.valid = set_up && std::memcmp(mark.words, second, sizeof second) == 0;
  return mark;
}

void Database::prepare_call() {
  if (reclaim_pending_ && reclaim_log_space()) reclaim_pending_ = false;
}

bool Database::make_room() {
  keep_log_small();
  reclaim_pending_ = !reclaim_log_space();
  return !reclaim_pending_;
}

void Database::set_full_sync(bool full) {
  int mode = full ? 2 : 1;
  if (mode == sync_mode_) return;
  exec(full ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL");
  sync_mode_ = mode;
}

void Database::begin(sql::TxKind kind, sql::Durability durability) {
  if (kind == sql::TxKind::kWrite) set_full_sync(durability == sql::Durability::kDurable);
  run(kind == sql::TxKind::kWrite ? "BEGIN IMMEDIATE" : "BEGIN");
}

void Database::commit() {
  try {
    run("COMMIT");
  } catch (const sql::Failure&) {
    rollback();
    throw;
  }
}

void Database::rollback() noexcept {
  if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

}  // namespace kxqm::sqlite
