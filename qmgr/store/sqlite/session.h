// sqlite/session.h: one connection's session on a SQLite store.
//
// The shared SQL session (sql/session.h) does the definitions, connections
// and open handles; this adds what the embedded store does its own way:
// puts, gets and units of work (messages.cpp), and recovering the
// work of ended processes, claiming channels and waking waiting getters
// (session.cpp).
//
// A unit of work of the connection registered through the session is kept
// in the session and on the live board (live_board.h) until it ends: its
// puts wait here with their places reserved on the board, its gets hold
// claims there, and its commit writes it all in one transaction.  Work the
// board has no room for, and the work of a connection that has no slot,
// is kept in the database as rows of state 1 (put) and 2 (got) owned by
// the connection, as the commit, backout and recovery of both kinds know.
//
// The boards may be lost under the session (a file cut short) or set up
// afresh by another process (see live_board.h).  Every call that uses them
// looks first (use_boards), and those that rely on a claim look again
// before they commit.  The first call to find them lost, or gone from
// under work of its unit, fails (kFailed); the next call maps them again
// and takes a new slot.  A unit of work that held puts or claims on boards
// gone since is spoiled: other getters may have taken its messages
// meanwhile, so its commit fails and its backout gives back what it can,
// as after the crash of its process.  A session that had no slot on a
// board set up afresh just moves to the new one.
#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include "store/sql/session.h"
#include "store/sqlite/boards.h"
#include "store/sqlite/db.h"
#include "store/sqlite/live_board.h"
#include "store/sqlite/wake_board.h"

namespace kxqm::sqlite {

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
  // A put of the unit of work, waiting for its commit.
  struct HeldPut {
    std::int64_t queue_id;
    std::int32_t priority;
    bool persistent;
    std::int64_t delivery_sequence;
    std::int64_t expires_at_ms;
    std::uint8_t msg_id[24];
    std::uint8_t correl_id[24];
    std::vector<std::uint8_t> descriptor;
    std::vector<std::uint8_t> data;
  };
  // A message the unit of work got, claimed on the board.
  struct HeldClaim {
    std::int64_t seq;
    std::int64_t queue_id;
    bool persistent;
  };
  // A queue's attributes as a put needs them, and its depth.
  struct PutTarget {
    bool inhibit_put = false;
    std::int64_t max_msg_length = 0;
    std::int64_t depth = 0;  // the row's count
    std::int64_t max_depth = 0;
    std::int32_t def_priority = 0;
    std::int32_t def_persistence = 0;
    std::int64_t delivery_sequence = 0;
    bool trigger_control = false;
    bool depth_high_event = false;
    std::int32_t depth_high_limit = 0;
    std::int32_t service_interval_event = 0;
    std::int32_t service_interval = 0;
  };
  // A queue's row as last read, with the store's commit mark taken before
  // it was read: while the mark stays the same, nothing has changed it.
  struct KnownTarget {
    PutTarget target;
    Database::CommitMark mark;
  };

  // Whether owner's work can be kept in the session and on the board.
  bool on_board(std::int64_t owner) const {
    return slot_ != LiveBoard::kNoSlot && owner == connection_id_;
  }
  // Whether the boards are as this session found them: neither lost nor
  // set up afresh since.  Looks at both boards.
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
  // Backs out a spoiled unit of work without its boards.
  StoreStatus backout_spoiled(std::int64_t owner);
  // Reads what a put needs of its queue; false when there is no queue.
  bool read_target(std::int64_t queue_id, PutTarget* target);
  // The same, from what this session read last when nothing was committed
  // since; outside transactions only.
  bool read_target_known(std::int64_t queue_id, PutTarget* target);
  // The same from a row of those columns, in that order.
  static void read_target_row(const sql::Rows& row, PutTarget* target);
  // Checks a put against its queue, and fills in result; kOk when it may.
  StoreStatus admit(const NewMessage& m, const PutTarget& target, std::int64_t depth,
                    PutResult* result) const;
  StoreStatus hold_put(const NewMessage& m, PutResult* result);
  StoreStatus write_put(const NewMessage& m, PutResult* result);
  // Writes the held puts as rows of state 1, for a unit that outgrows the
  // session; inside the caller's transaction.  Their places stay reserved
  // until the caller has committed (release_held_puts).
  void write_held_puts_pending();
  void release_held_puts();
  // Inserts a message row, numbered as the top of messages.cpp says.
  void insert_row(std::int64_t queue_id, std::int64_t state, std::int64_t owner,
                  std::int64_t delivery_sequence, std::int32_t priority, bool persistent,
                  const NewMessage& m);

  StoreStatus browse(const MessageQuery& query, std::span<std::uint8_t> buffer,
                     bool accept_truncated, FoundMessage* out);
  // The gets of a connection on the board: under syncpoint it claims the
  // message and keeps the claim for its unit of work; outside it claims
  // and removes the message in one transaction.
  StoreStatus take_claimed(const MessageQuery& query, std::span<std::uint8_t> buffer,
                           bool accept_truncated, FoundMessage* out);
  StoreStatus remove_claimed(const MessageQuery& query, std::span<std::uint8_t> buffer,
                             bool accept_truncated, FoundMessage* out);
  // A get that keeps its work in the database (no room on the board).
  StoreStatus take_in_database(const MessageQuery& query, TakeMode mode, std::int64_t owner,
                               std::span<std::uint8_t> buffer, bool accept_truncated,
                               FoundMessage* out);
  // The first message of query that no unit of work holds and that has not
  // expired (an expired one sets out->expired_seen and is left for
  // discard_expired); kNoMessage, or why the queue refuses gets, when there
  // is none.  truncated says whether buffer held only part of its data.
  StoreStatus first_deliverable(MessageQuery query, std::span<std::uint8_t> buffer,
                                bool accept_truncated, FoundMessage* out, bool* truncated);
  // Counts a get on the queue's row inside the caller's transaction and
  // reads the row as read_queue_after_get does; fails with the queue's
  // refusal when gets were inhibited or the queue removed meanwhile.
  StoreStatus count_get(std::int64_t queue_id, FoundMessage* out);
  // Whether a get of query may be served from the messages read ahead.
  bool reads_ahead(const MessageQuery& query) const {
    return query.msg_id == nullptr && query.correl_id == nullptr && !query.after &&
           !query.exact_seq;
  }
  // The first message of the read-ahead that no unit of work holds and
  // that has not expired, as take_claimed's search finds it; false when the
  // read-ahead is not current (something was committed since it was read)
  // or holds none.
  bool next_read_ahead(const MessageQuery& query, std::span<std::uint8_t> buffer,
                       bool accept_truncated, FoundMessage* out, bool* truncated, bool* inhibited);
  // Adds the row r is on (of take_claimed's search) to the read-ahead,
  // while it has room; bytes counts the data it holds.
  void keep_ahead(const sql::Rows& r, std::size_t* bytes);
  // Gives up a claim that came to nothing.
  void drop_claim(std::int64_t queue_id, std::int64_t seq);
  // Deletes the message a removing get found, or holds it when the rule
  // says so (out->held tells which), inside the caller's transaction.
  void remove_or_hold(const HoldRule& hold, std::int64_t seq, FoundMessage* out);
  // Reads depth, max_depth, depth_low_event, depth_low_limit,
  // service_interval_event and service_interval of a queue's row.
  static void read_queue_after_get(const sql::Rows& row, FoundMessage* out);

  // Backs out one connection's rows of state 1 and 2 inside the caller's
  // transaction; adds the queues that got messages back to restored.
  void backout_rows(std::int64_t owner, std::vector<std::int64_t>* restored);
  // Raises the backout count of claimed messages that are still there,
  // inside the caller's transaction.
  void count_backouts(const std::vector<std::int64_t>& seqs);
  // Reads why a queue refuses a get: kNotFound, kGetInhibited or kOk.
  StoreStatus get_refusal(std::int64_t queue_id);
  // Makes every committed transaction so far durable on disk.
  void make_durable();
  bool persistence_hint(std::int64_t queue_id) const;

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
  // The unit of work held puts or claims on boards that are gone.
  bool unit_spoiled_ = false;
  // The last change mark handed out (see change_mark).
  std::uint32_t last_mark_ = 0;
  std::vector<HeldPut> held_puts_;
  std::size_t held_bytes_ = 0;
  std::vector<HeldClaim> held_claims_;
  // Whether the unit of work has rows of state 1 or 2 in the database.
  bool unit_in_database_ = false;
  // Whether the last message seen on a queue was persistent: a guess at the
  // durability a get in the database needs, since SQLite fixes that before
  // the transaction starts.
  std::unordered_map<std::int64_t, bool> persistent_hint_;
  std::unordered_map<std::int64_t, KnownTarget> known_targets_;
  // The messages that followed the last one a get under syncpoint found,
  // read in the same statement, with the queue's row then and the commit
  // mark taken before: while the mark stays the same they are what the
  // database holds, and the next get of the unit takes its message from
  // them (after those that units of work claimed meanwhile) instead of
  // reading again.
  struct AheadMessage {
    FoundMessage found;  // as read_candidate reads it
    std::vector<std::uint8_t> data;
  };
  struct ReadAhead {
    std::int64_t queue_id = 0;
    DeliveryOrder order = DeliveryOrder::kPriority;
    Database::CommitMark mark;
    bool inhibited = false;
    std::int32_t queue_columns[6] = {};  // as read_queue_after_get reads them
    std::size_t count = 0;
    std::vector<AheadMessage> messages;  // count of them are current; kept for reuse
  } ahead_;
  // How many messages the last unit of work got.
  std::size_t last_unit_gets_ = 0;
};

}  // namespace kxqm::sqlite
