// sql/driver.h: what the store needs of a database, and nothing more.
//
// Both stores are one SQL session (session.h) over a Driver: SQLite's
// (sqlite/db.h) and PostgreSQL's (pg/db.h).  A driver runs a statement of
// the program with its values bound as parameters and hands back the rows;
// it keeps every statement prepared from its first use to the end of the
// session; it opens transactions of a given durability; it turns every
// failure into a Failure carrying the StoreStatus that the session
// reports.
//
// Statements are written once, in one dialect: numbered parameters ?1,
// ?2, ... (the PostgreSQL driver reads them as $1, $2, ...), and SQL that
// both databases understand.  A statement is known by the address of its
// text, which is a constant of the program (a literal, or a string built
// once from the attribute tables): values never enter the text.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "store/store.h"

namespace kxqm::sql {

// A failed statement or transaction, as the store reports it.  Drivers
// throw it; the session turns it into its methods' result.
struct Failure {
  StoreStatus status;
};

// Whether a transaction's commit waits for the disk.  Lazy commits keep
// the store consistent but may be lost when the machine or the database
// server goes down: for non-persistent messages and for what a lost
// commit leaves as it was (registrations of live connections, claims that
// recovery undoes anyway).
enum class Durability { kLazy, kDurable };

// A read transaction sees one snapshot; a write transaction may change.
enum class TxKind { kRead, kWrite };

// The values of one statement, for its parameters ?1, ?2, ... in order; a
// statement may leave the last ones unused.  Text and bytes are not
// copied: they must stay alive until the statement's rows are read.
// Nothing is allocated.
class Params {
 public:
  enum class Kind : std::uint8_t {
    kNull,     // an integer or bytes that are absent
    kInteger,  // a 64-bit integer
    kName,     // text the program has checked (names of objects): SQL text
    kText,     // free text of users, stored so that every byte survives
    kBytes,    // message contents, identifiers, descriptors
  };
  struct Value {
    Kind kind;
    bool bytes_type;  // for kNull: absent bytes rather than an absent integer
    std::int64_t integer;
    const char* data;
    std::size_t size;
  };
  // The most values a statement of the store takes (a queue's insert).
  static constexpr int kCapacity = 48;

  Params() = default;
  Params(const Params&) = delete;
  Params& operator=(const Params&) = delete;

  Params& integer(std::int64_t v) { return add({Kind::kInteger, false, v, nullptr, 0}); }
  Params& null_integer() { return add({Kind::kNull, false, 0, nullptr, 0}); }
  Params& name(std::string_view v) { return add({Kind::kName, false, 0, v.data(), v.size()}); }
  Params& text(std::string_view v) { return add({Kind::kText, false, 0, v.data(), v.size()}); }
  Params& bytes(std::span<const std::uint8_t> v) {
    return add({Kind::kBytes, false, 0, reinterpret_cast<const char*>(v.data()), v.size()});
  }
  Params& null_bytes() { return add({Kind::kNull, true, 0, nullptr, 0}); }

  int count() const { return count_; }
  const Value& operator[](int i) const { return values_[i]; }

 private:
  Params& add(const Value& v);
  int count_ = 0;
  Value values_[kCapacity];
};

class Driver;

// The rows of one statement, read one after the other; the statement is
// finished when this goes, which must be before the transaction commits.
// By the time run() returns, the statement has made its changes.
class Rows {
 public:
  Rows(Driver* driver, void* handle, bool has_row)
      : driver_(driver), handle_(handle), row_(has_row ? -1 : kDone), pending_(has_row) {}
  Rows(Rows&& o) noexcept
      : driver_(std::exchange(o.driver_, nullptr)),
        handle_(o.handle_),
        row_(o.row_),
        pending_(o.pending_) {}
  Rows(const Rows&) = delete;
  Rows& operator=(const Rows&) = delete;
  Rows& operator=(Rows&&) = delete;
  ~Rows();

  // Moves to the next row (the first, on the first call): false at the end.
  bool next();
  bool is_null(int col) const;
  // An integer column; 0 when null.
  std::int64_t integer(int col) const;
  // The bytes of a text or bytes column; empty when null.
  std::span<const std::uint8_t> bytes(int col) const;
  std::string text(int col) const;
  // Rows inserted, updated or deleted by the statement.
  std::int64_t changed() const;

 private:
  static constexpr int kDone = -2;  // no more rows: the statement is not stepped again
  Driver* driver_;
  void* handle_;
  int row_;  // the current row; -1 before the first
  bool pending_;
};

class Driver {
 public:
  virtual ~Driver() = default;

  // Runs a statement of the program (see the top of this file).
  virtual Rows run(const char* sql, const Params& params) = 0;
  Rows run(const char* sql) { return run(sql, Params()); }
  Rows run(const std::string& sql, const Params& params) { return run(sql.c_str(), params); }

  // Runs an INSERT of one row into a table whose key "id" the database
  // numbers, and returns the new row's id.
  virtual std::int64_t insert(const char* sql, const Params& params) = 0;

  // Transactions; a failed commit leaves the transaction rolled back.
  virtual void begin(TxKind kind, Durability durability) = 0;
  virtual void commit() = 0;
  virtual void rollback() noexcept = 0;
  // Whether rows can be locked ("FOR NO KEY UPDATE"): a database that
  // lets one writer in at a time has no need of it.
  virtual bool locks_rows() const = 0;
  // Called before each method of the session does its work, and when it
  // failed for want of space: true when the driver made room, so that the
  // work (which rolled back) may run once more.
  virtual void prepare_call() {}
  virtual bool make_room() { return false; }

 protected:
  friend class Rows;
  // For Rows: steps a handle to its next row (after the first, which run()
  // has reached already; *row counts them), and reads and releases it.
  virtual bool step(void* handle, int* row) = 0;
  virtual bool is_null(void* handle, int row, int col) = 0;
  virtual std::int64_t integer(void* handle, int row, int col) = 0;
  virtual std::span<const std::uint8_t> bytes(void* handle, int row, int col) = 0;
  virtual std::int64_t changed(void* handle) = 0;
  virtual void finish(void* handle) noexcept = 0;
};

// A transaction: rolls back unless committed.
class Transaction {
 public:
  Transaction(Driver& driver, TxKind kind, Durability durability = Durability::kDurable)
      : driver_(driver) {
    driver_.begin(kind, durability);
    open_ = true;
  }
  ~Transaction() {
    if (open_) driver_.rollback();
  }
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  void commit() {
    open_ = false;
    driver_.commit();
  }

 private:
  Driver& driver_;
  bool open_ = false;
};

// The statement with its parameter marks written as $1, $2, ... outside
// quoted literals.
std::string dollar_marks(std::string_view sql);

}  // namespace kxqm::sql
