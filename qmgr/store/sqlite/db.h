// sqlite/db.h: the SQLite driver of the store: a thin, careful layer over
// the SQLite C interface.
//
// Database owns one sqlite3 handle and is the sql::Driver of a SQLite
// session: statements are prepared on first use and kept for the life of
// the handle, values are bound only as parameters, and every failure is
// thrown as a sql::Failure with the status it means for the store.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>

#include "store/sql/driver.h"
#include "store/store.h"
#include "store/store_dir.h"

namespace kxqm::sqlite {

StoreStatus status_of(int sqlite_code);
// Whether a failure with this result code came from a full file system.
bool out_of_space(sqlite3* db, int code);
// Throws the failure as sql::Failure; one for want of space as kNoSpace.
[[noreturn]] void throw_error(sqlite3* db, int code);

class Database : public sql::Driver {
 public:
  static constexpr const char* kFileName = "store.db";
  // Opens the database file of the store in dir (create false), or creates
  // it; its files are judged as store_dir.h says first.  Null with *status
  // (and *problem, for a file that may not be used) when it cannot.
  static std::unique_ptr<Database> open(const StoreDir& dir, bool create, StoreStatus* status,
                                        std::string* problem);
  ~Database() override;
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  sqlite3* handle() const { return db_; }
  // Runs SQL text that takes no parameters (schema and pragmas only).
  void exec(const char* sql);
  // Sets the durability of the following transactions and lone
  // statements: full waits for the disk at every commit, normal only
  // keeps the file consistent.
  void set_full_sync(bool full);
  std::int64_t changes() const { return sqlite3_changes64(db_); }
  std::int64_t last_insert_id() const { return sqlite3_last_insert_rowid(db_); }
  // Copies what the write-ahead log holds into the database and cuts the
  // log to nothing.  A full file system is often full of that log, whose
  // frames outnumber the database's own pages by far.  False when it
  // could not (the database itself needs room for the copy).
  bool reclaim_log_space();
  // From now on copies the log into the database after a few pages and
  // keeps its file short, for a file system that is short of space.
  void keep_log_small();

  // What identifies the store's committed contents: the header of the
  // write-ahead log's index, in memory that every process of the store
  // shares, which SQLite changes with every commit.  Two equal marks taken
  // at different times mean that nothing was committed in between, here or
  // in any other process.  Not valid when the header cannot be read (yet),
  // or was being written at that moment.
  struct CommitMark {
    std::uint32_t words[12] = {};
    bool valid = false;
    bool operator==(const CommitMark& o) const {
      return valid && o.valid && std::memcmp(words, o.words, sizeof words) == 0;
    }
  };
  CommitMark commit_mark();

  using sql::Driver::run;
  sql::Rows run(const char* sql, const sql::Params& params) override;
  std::int64_t insert(const char* sql, const sql::Params& params) override;
  // Write transactions take the write lock at once.
  void begin(sql::TxKind kind, sql::Durability durability) override;
  void commit() override;
  void rollback() noexcept override;
  bool locks_rows() const override { return false; }
  // A full file system is often full of the store's own log: then the log
  // is emptied into the database and cut to nothing, and kept small from
  // then on.  Where even that finds no room, every later call tries again
  // first, before the log can grow into space that was freed meanwhile.
  void prepare_call() override;
  bool make_room() override;

 protected:
  bool step(void* handle, int* row) override;
  bool is_null(void* handle, int row, int col) override;
  std::int64_t integer(void* handle, int row, int col) override;
  std::span<const std::uint8_t> bytes(void* handle, int row, int col) override;
  std::int64_t changed(void* handle) override;
  void finish(void* handle) noexcept override;

 private:
  explicit Database(sqlite3* db) : db_(db) {}
  sqlite3_stmt* prepared(const char* sql);
  sqlite3* db_;
  int sync_mode_ = -1;
  bool small_log_ = false;
  bool reclaim_pending_ = false;
  std::unordered_map<const char*, sqlite3_stmt*> cache_;
  // Whether the database keeps a write-ahead log, and the first page of its
  // index once mapped.
  bool wal_ = false;
  const volatile void* wal_index_ = nullptr;
};

}  // namespace kxqm::sqlite
