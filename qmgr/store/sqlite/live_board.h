// sqlite/live_board.h: the uncommitted work of the connections of one machine on a
// SQLite store, in shared memory.
//
// A unit of work on the SQLite store costs one transaction, at its commit:
// until then its puts wait in the session and its gets hold claims here,
// and nothing is written to the database.  What other processes must see of
// that work is on this board, a file beside the store mapped into every
// process that uses it:
//
//   - each connection has a slot, holding for each queue it works on the
//     places its uncommitted puts have reserved and the number of messages
//     it has claimed and not yet settled; a queue's depth is the count in
//     its row plus, over all slots, reserved less unsettled;
//   - each slot lists the sequence numbers of the messages it claimed, so
//     that no other getter takes them and recovery can give them back.
//
// Every change is made under the board's lock, a robust mutex in the
// shared file: the lock of a process that dies while it holds it passes to
// the next taker (a critical section only changes its owner's own slot, or
// a dead one's, so nothing half done outlives its owner).  A put checks the
// queue's depth and reserves its place under the lock, so two puts never
// take a queue's last place between them.  The order of changes keeps the
// depth that others read never below the true one: a place is reserved
// before its message is written and released after the commit that wrote
// it; a claim stops counting (is settled) before the commit that deletes
// its message, and is dropped after it.
//
// A slot belongs to a connection's process; the slots of processes that
// died are found and emptied by recovery, which raises the backout count
// of the messages they had claimed.  The board is set up afresh when it is
// first made, after the machine has rebooted (all its processes are gone
// then), and whenever its header is not one this layout wrote; each set-up
// gives it a new epoch, which is how the processes still using the board
// learn that their slots are gone.  A connection that finds no free slot,
// or whose slot has no room for more work, keeps its work in the database
// instead (the rows of state 1 and 2 of messages.cpp).
//
// The board is shared memory that other processes, honest or not, may
// change at any moment: every count and index read from it is read once,
// bounded by the board's own size, and only then used, so that no value
// found there makes this process read or write outside the board (a board
// whose counts are out of bounds is put right when it is next opened).  A
// board file cut short under the process is lost (board_faults.h); a lost
// board, or one set up afresh since this object mapped it, is no longer
// current: changes through it are dropped (its slots are no longer this
// process's), and its users fail the call that found it so and map the
// file again (session.h).
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "store/sqlite/shared_file.h"
#include "store/store.h"

namespace kxqm {

class StoreDir;

class LiveBoard {
 public:
  static constexpr int kSlots = 256;
  static constexpr int kQueuesPerSlot = 8;
  static constexpr int kClaimsPerSlot = 32;
  static constexpr int kNoSlot = -1;
  static constexpr const char* kFileName = "live";
  // What a board's counts may add up to at most, either way: more than any
  // queue holds (a count beyond it is damage).
  static constexpr std::int64_t kCountLimit = std::int64_t{1} << 30;

  // Maps the board file of the store in dir, creating it or setting it up
  // afresh as needed.  Null with *status and *problem as
  // SharedMapping::open says.
  static std::unique_ptr<LiveBoard> open(const StoreDir& dir, StoreStatus* status,
                                         std::string* problem);
  ~LiveBoard();
  LiveBoard(const LiveBoard&) = delete;
  LiveBoard& operator=(const LiveBoard&) = delete;

  // Whether this is still the board it was when mapped: not lost, and not
  // set up afresh since.  Looks at the board (so finds a cut file).
  bool current() const;
  // Whether the file was cut short under this mapping.
  bool lost() const { return mapping_->lost(); }

  // Holds the board's lock while it lives.  Every method below but
  // claimed() and removals() is called with the lock held.  A lock whose
  // holder never lets go waits on; one on a board that is cut short
  // meanwhile ends its wait (and the board is lost).
  class Lock {
   public:
    explicit Lock(LiveBoard& board);
    ~Lock();
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

   private:
    LiveBoard& board_;
    pthread_mutex_t* mutex_;
  };

  // A free slot for a connection of process, or kNoSlot.  detach frees it
  // again.
  int attach(std::int64_t connection_id, const ProcessIdentity& process);
  void detach(int slot);
  // The slot of a connection, or kNoSlot.
  int slot_of(std::int64_t connection_id) const;

  // What uncommitted work adds to a queue's depth: places reserved less
  // claims not settled, over all slots.
  std::int64_t depth_change(std::int64_t queue_id) const;
  // Messages that uncommitted work holds on a queue: places reserved and
  // claims, over all slots but except (kNoSlot: all).
  std::int64_t uncommitted(std::int64_t queue_id, int except = kNoSlot) const;

  // Reserves n places on a queue for a slot's puts; false when the slot
  // has no room for work on another queue.
  bool reserve(int slot, std::int64_t queue_id, int n);
  void release(int slot, std::int64_t queue_id, int n);

  enum class Claim { kClaimed, kTaken, kNoRoom };
  // Claims message seq of a queue for a slot: kTaken when another slot
  // (or this one) holds it, kNoRoom when the slot holds as many as it can.
  Claim claim(int slot, std::int64_t queue_id, std::int64_t seq);
  // Whether any slot holds seq.  Without the lock this is a hint only:
  // claim() decides.
  bool claimed(std::int64_t seq) const;
  // Stops counting n of a slot's claims on a queue against its depth, or
  // counts them again.
  void settle(int slot, std::int64_t queue_id, int n);
  void unsettle(int slot, std::int64_t queue_id, int n);
  // Forgets claim seq, settled or not (its count is not touched).
  void drop_claim(int slot, std::int64_t seq);
  // How many claims were ever given up, read without the lock; noted
  // also (note_removal) by whoever removes messages without a claim.  A
  // getter that reads it before it reads a message and finds it unchanged
  // once it has claimed that message knows the message is still there:
  // whoever removes a message holds its claim until the removal is
  // committed (or the board's lock, for those without one).
  std::uint64_t removals() const;
  void note_removal();
  // Empties a slot of every reservation and claim.
  void clear(int slot);

  // The slots of processes that alive says have ended, with the
  // connection each belonged to and the messages it had claimed.
  struct Abandoned {
    int slot;
    std::int64_t connection_id;
    std::vector<std::int64_t> claims;
    std::vector<std::int64_t> queues;  // queues it worked on
  };
  std::vector<Abandoned> abandoned(const LivenessCheck& alive) const;

 private:
  struct QueueWork {
    std::int64_t queue_id;  // 0: unused
    std::int32_t reserved;
    std::int32_t unsettled;
  };
  struct Slot {
    std::int64_t connection_id;  // 0: free
    std::int64_t pid;            // the process of the connection
    std::int64_t start_ticks;
    char boot_id[40];
    char host[72];
    QueueWork queues[kQueuesPerSlot];
    std::int32_t claim_count;  // claims[0, claim_count) are taken
    std::atomic<std::int64_t> claims[kClaimsPerSlot];
  };
  struct Header;

  explicit LiveBoard(std::unique_ptr<SharedMapping> mapping);
  Header& header() const;
  Slot& slot(int index) const;
  // slots_used and a slot's claim_count, read once and bounded.
  int slots_in_use() const;
  static int claims_of(const Slot& s);
  // Whether a slot of this process may be changed: a slot's index, on a
  // board that is still current.
  bool writable(int index) const;
  QueueWork* work(int slot, std::int64_t queue_id, bool add);
  // Sets the board up afresh, with a new epoch.
  void set_up();
  // Puts counts that are out of bounds right (under the lock).
  void repair();

  std::unique_ptr<SharedMapping> mapping_;
  std::uint32_t epoch_ = 0;  // the board's epoch when mapped
};

}  // namespace kxqm
