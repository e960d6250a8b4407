// sqlite_db.h: a thin, careful layer over the SQLite C interface.
//
// Database owns one sqlite3 handle; Statement is a prepared statement that
// binds values only as parameters and resets itself after use; Transaction
// rolls back unless committed.  Failures inside the SQLite store travel as
// SqlError and are turned into a StoreStatus where a session method ends, so
// that no exception leaves the storage layer.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "store/store.h"

namespace kxqm::sqlite {

// A failed SQLite call, carrying its primary result code.
struct SqlError {
  int code;
  std::string message;
};

StoreStatus status_of(int sqlite_code);

class Statement {
 public:
  Statement(sqlite3* db, const char* sql);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  Statement& bind(int index, std::int64_t value);
  Statement& bind_text(int index, std::string_view value);
  Statement& bind_blob(int index, std::span<const std::uint8_t> value);
  Statement& bind_null(int index);

  // Runs one step: true while a row is there, false when done.
  bool step();
  // Runs to completion, ignoring rows.
  void run();
  void reset();

  std::int64_t column_int(int index) const;
  bool column_is_null(int index) const;
  std::string column_text(int index) const;
  std::span<const std::uint8_t> column_blob(int index) const;

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
};

// Resets a cached statement when the scope that used it ends.
class StatementUse {
 public:
  explicit StatementUse(Statement& s) : s_(s) {}
  ~StatementUse() { s_.reset(); }
  Statement* operator->() { return &s_; }
  Statement& operator*() { return s_; }

 private:
  Statement& s_;
};

class Database {
 public:
  // Opens an existing database file (create false) or creates it.
  static std::unique_ptr<Database> open(const std::string& path, bool create, StoreStatus* status);
  ~Database();

  sqlite3* handle() const { return db_; }
  // Runs SQL text that takes no parameters (schema and pragmas only).
  void exec(const char* sql);
  // A prepared statement kept for the life of the database handle.
  StatementUse statement(const char* sql);
  // Sets the durability of the following transactions: full waits for the
  // disk at every commit, normal only keeps the file consistent.
  void set_full_sync(bool full);
  std::int64_t changes() const { return sqlite3_changes64(db_); }
  // Copies what the write-ahead log holds into the database and cuts the
  // log to nothing.  A full file system is often full of that log, whose
  // frames outnumber the database's own pages by far.  False when it
  // could not (the database itself needs room for the copy).
  bool reclaim_log_space();
  // From now on copies the log into the database after a few pages and
  // keeps its file short, for a file system that is short of space.
  void keep_log_small();

 private:
  explicit Database(sqlite3* db) : db_(db) {}
  sqlite3* db_;
  int sync_mode_ = -1;
  bool small_log_ = false;
  std::unordered_map<const char*, std::unique_ptr<Statement>> cache_;
};

// A transaction: write transactions take the write lock at once.
class Transaction {
 public:
  enum Kind { kRead, kWrite };
  Transaction(Database& db, Kind kind);
  ~Transaction();
  void commit();

 private:
  Database& db_;
  bool open_ = false;
};

// Whether a failure with this result code came from a full file system.
bool out_of_space(sqlite3* db, int code);
// Throws the failure as SqlError; one for want of space as SQLITE_FULL.
[[noreturn]] void throw_error(sqlite3* db, int code);

}  // namespace kxqm::sqlite
