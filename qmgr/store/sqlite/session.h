// sqlite/session.h: one connection's session on a SQLite store.
//
// The shared SQL session (sql/session.h) does the definitions, connections
// and open handles; this adds what the embedded store does its own way,
// in files of one job each:
//
//   session.cpp       a connection's slot on the boards, recovering the
//                     work of ended processes, claiming channels, waking
//                     waiting getters;
//   puts.cpp          puts, held in the unit of work or written as rows;
//   gets.cpp          browses, gets that keep their work in the database,
//                     discarding expired messages;
//   claimed_gets.cpp  gets that claim their message on the live board;
//   commit.cpp        commit and backout of units of work;
//   unit_of_work.h    the unit of work as the session keeps it, its states
//                     and transitions;
//   read_ahead.h      the messages a get under syncpoint reads ahead;
//   queue_rows.h      what the message path reads and writes of the
//                     queues' rows, and the rows known by commit mark.
//
// A unit of work of the connection registered through the session is kept
// in the session and on the live board (live_board.h) until it ends, and
// spills to rows of the database when it outgrows them (unit_of_work.h).
//
// The boards may be lost under the session (a file cut short) or set up
// afresh by another process (see live_board.h).  Every call that uses them
// looks first (use_boards), and those that rely on a claim look again
// before they commit (invariant 9 of live_board.h).  The first call to
// find them lost, or gone from under work of its unit, fails (kFailed);
// the next call maps them again and takes a new slot.  A unit of work that
// held puts or claims on boards gone since is spoiled: other getters may
// have taken its messages meanwhile, so its commit fails and its backout
// gives back what it can, as after the crash of its process.  A session
// that had no slot on a board set up afresh just moves to the new one.
#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include "store/sql/message_state.h"
#include "store/sql/session.h"
#include "store/sqlite/boards.h"
#include "store/sqlite/db.h"
#include "store/sqlite/live_board.h"
#include "store/sqlite/queue_rows.h"
#include "store/sqlite/read_ahead.h"
#include "store/sqlite/unit_of_work.h"
#include "store/sqlite/wake_board.h"

namespace kxqm::sqlite {

// The words of the shared SQL, as every file of the session uses them.
using sql::Durability;
using sql::MessageState;
using sql::Params;
using sql::Rows;
using sql::Transaction;
using sql::TxKind;

class SqliteSession : public sql::SqlSession {
 public:
  SqliteSession(std::unique_ptr<Database> db, std::shared_ptr<SqliteBoards> boards);
  ~SqliteSession() override;

  StoreStatus register_connection(const ProcessIdentity& process, std::string_view appl_name,
                                  std::int64_t* connection_id) override;
  StoreStatus recover_abandoned(const LivenessCheck& is_alive, int* recovered) override;
  StoreStatus claim_channel(std::string_view channel, std::int64_t connection_id) override;

  StoreStatus put_message(const NewMessage& message, PutResult* result) override;
  StoreStatus take_message(const MessageQuery& query, TakeMode mode, std::int64_t owner,
                           std::span<std::uint8_t> buffer, bool accept_truncated,
                           FoundMessage* out) override;
  StoreStatus commit(std::int64_t owner) override;
  StoreStatus backout(std::int64_t owner) override;
  StoreStatus discard_expired(std::int64_t queue_id, std::int64_t now_ms, std::int64_t hold,
                              std::vector<ExpiredMessage>* out) override;

  std::uint32_t change_mark(std::int64_t queue_id) override;
  void wait_for_change(std::int64_t queue_id, std::uint32_t mark,
                       std::chrono::milliseconds timeout) override;

 protected:
  void connection_ended(std::int64_t connection_id) override;
  void announce(std::int64_t queue_id) override;
  void add_live_work(QueueDefinition* queue) override;
  bool holds_live_work(std::int64_t queue_id, std::int64_t except_owner) override;

 private:
  using HeldPut = UnitOfWork::HeldPut;

  // Whether owner's work can be kept in the session and on the board.
  bool on_board(std::int64_t owner) const {
    return slot_ != LiveBoard::kNoSlot && owner == connection_id_;
  }
  static sql::Durability durability(bool full_sync) {
    return full_sync ? sql::Durability::kDurable : sql::Durability::kLazy;
  }

  // The boards (session.cpp).  Whether they are as this session found
  // them: neither lost nor set up afresh since.  Looks at both boards.
  bool boards_intact() const;
  // For a call that uses the boards, first: kOk when they may be used.
  // Boards found not intact for the first time fail this call (kFailed)
  // when they were lost or the session had a slot on them (whose unit of
  // work, if it held anything there, is spoiled); the call after maps them
  // again.  A session without a slot takes them afresh at once.  Another
  // status when they cannot be mapped again.
  StoreStatus use_boards();
  // For a call that finds the boards gone half way: it fails, and the next
  // call takes them again.
  StoreStatus board_gone() {
    renew_due_ = true;
    return StoreStatus::kFailed;
  }
  // Forgets the slot, which is gone with its board; spoils a unit that
  // held anything on it.
  void give_up_boards();
  // Gives up the boards unless intact, then takes the store's current ones,
  // mapping them again where lost, and a slot on them for the connection
  // (unless its unit is spoiled).
  StoreStatus renew_boards();

  // Puts (puts.cpp).  Checks a put against its queue, and fills in result;
  // kOk when it may.
  StoreStatus admit(const NewMessage& m, const PutTarget& target, std::int64_t depth,
                    PutResult* result) const;
  // Holds a put of the unit in the session, its place reserved on the
  // board; *no_room (and nothing held) when the slot has no room for it.
  StoreStatus hold_put(const NewMessage& m, PutResult* result, bool* no_room);
  // Writes the held puts as rows put pending, for a unit that outgrows the
  // session, and releases their places once that has committed.
  StoreStatus spill_held_puts();
  // Writes a put as a row: available (outside units of work) or put
  // pending, in a transaction of its own.
  StoreStatus write_put(const NewMessage& m, PutResult* result);
  // Inserts a message row, numbered as the top of puts.cpp says.
  void insert_row(std::int64_t queue_id, sql::MessageState state, std::int64_t owner,
                  std::int64_t delivery_sequence, std::int32_t priority, bool persistent,
                  const NewMessage& m);

  // Gets (gets.cpp).
  StoreStatus browse(const MessageQuery& query, std::span<std::uint8_t> buffer,
                     bool accept_truncated, FoundMessage* out);
  // A get that keeps its work in the database (no slot, or no room on it).
  StoreStatus take_in_database(const MessageQuery& query, TakeMode mode, std::int64_t owner,
                               std::span<std::uint8_t> buffer, bool accept_truncated,
                               FoundMessage* out);
  // The first message of query that no unit of work holds and that has not
  // expired (an expired one sets out->expired_seen and is left for
  // discard_expired); kNoMessage, or why the queue refuses gets, when there
  // is none.  truncated says whether buffer held only part of its data.
  StoreStatus first_deliverable(MessageQuery query, std::span<std::uint8_t> buffer,
                                bool accept_truncated, FoundMessage* out, bool* truncated);
  // Deletes the message a removing get found, or holds it when the rule
  // says so (out->held tells which), inside the caller's transaction.
  void remove_or_hold(const HoldRule& hold, std::int64_t seq, FoundMessage* out);
  // Makes every committed transaction so far durable on disk.
  void make_durable();
  bool persistence_hint(std::int64_t queue_id) const;

  // The gets of a connection on the board (claimed_gets.cpp): under
  // syncpoint it claims the message and keeps the claim for its unit of
  // work; outside it claims and removes the message in one transaction.
  StoreStatus take_claimed(const MessageQuery& query, std::span<std::uint8_t> buffer,
                           bool accept_truncated, FoundMessage* out);
  StoreStatus remove_claimed(const MessageQuery& query, std::span<std::uint8_t> buffer,
                             bool accept_truncated, FoundMessage* out);
  // take_claimed's search: the first message of query that no unit of work
  // holds, from the read-ahead or the database (which it reads ahead
  // from), with its queue's row (*inhibited for its gets).
  StoreStatus find_unclaimed(const MessageQuery& query, std::span<std::uint8_t> buffer,
                             bool accept_truncated, FoundMessage* out, bool* truncated,
                             bool* inhibited);
  // Gives up a claim that came to nothing.
  void drop_claim(std::int64_t queue_id, std::int64_t seq);

  // Ending units of work (commit.cpp).  Backs out a spoiled unit of work
  // without its boards.
  StoreStatus backout_spoiled(std::int64_t owner);
  // Backs out one owner's rows put pending and got pending inside the
  // caller's transaction; adds the queues that got messages back to
  // restored.
  void backout_rows(std::int64_t owner, std::vector<std::int64_t>* restored);
  // Raises the backout count of claimed messages that are still there,
  // inside the caller's transaction.
  void count_backouts(const std::vector<std::int64_t>& seqs);

  std::unique_ptr<Database> database_;
  std::shared_ptr<SqliteBoards> boards_;
  std::shared_ptr<WakeBoard> board_;
  std::shared_ptr<LiveBoard> live_;
  // The connection registered through this session and its process, the
  // connection as attached to a slot (0: none), and the slot.
  std::int64_t registered_id_ = 0;
  ProcessIdentity process_;
  std::int64_t connection_id_ = 0;
  int slot_ = LiveBoard::kNoSlot;
  // The boards were found not intact and the call that found it failed:
  // the next call takes them again.
  bool renew_due_ = false;
  // The last change mark handed out (see change_mark).
  std::uint32_t last_mark_ = 0;
  // The registered connection's unit of work, as far as it is kept here.
  UnitOfWork unit_;
  QueueRows queue_rows_;
  ReadAhead ahead_;
  // Whether the last message seen on a queue was persistent: a guess at the
  // durability a get in the database needs, since SQLite fixes that before
  // the transaction starts.
  std::unordered_map<std::int64_t, bool> persistent_hint_;
};

}  // namespace kxqm::sqlite
