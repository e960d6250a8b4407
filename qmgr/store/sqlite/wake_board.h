// sqlite/wake_board.h: prompt wake-ups between threads and processes.
//
// A small file beside the store is mapped shared into every process that
// uses the queue manager.  It holds a fixed number of slots; a queue hashes
// to one of them.  A slot is a change counter and a count of waiters: a
// getter reads the counter, looks for a message and, finding none, sleeps on
// the counter (a futex on the shared mapping) until it changes; whoever makes
// a message available bumps the counter and wakes the sleepers if there are
// any.  Two queues sharing a slot only cost a spurious wake-up.
//
// Any bytes are a board: a counter is only ever compared with itself, and
// a wrong count of waiters costs a wake-up or a sleep to the end of its
// slice.  A board cut short under the process is lost (board_faults.h): it
// reads as zeros from then on, and a wait on it returns at once.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "store/sqlite/shared_file.h"

namespace kxqm {

class StoreDir;

class WakeBoard {
 public:
  static constexpr const char* kFileName = "wake";
  // Maps the board file of the store in dir, creating it with all its
  // blocks if needed.  Null with *status and *problem as
  // SharedMapping::open says.
  static std::unique_ptr<WakeBoard> open(const StoreDir& dir, StoreStatus* status,
                                         std::string* problem);
  ~WakeBoard();
  WakeBoard(const WakeBoard&) = delete;
  WakeBoard& operator=(const WakeBoard&) = delete;

  std::uint32_t mark(std::int64_t queue_id) const;
  // Sleeps until the slot of queue_id no longer holds mark, or timeout.
  void wait(std::int64_t queue_id, std::uint32_t mark, std::chrono::milliseconds timeout);
  // Moves the slot of queue_id on and wakes its sleepers.
  void announce(std::int64_t queue_id);
  // Whether the file was cut short under this mapping (found by an access).
  bool lost() const { return mapping_->lost(); }

  static constexpr std::size_t kSlots = 256;

 private:
  struct Slot {
    std::atomic<std::uint32_t> counter;
    std::atomic<std::uint32_t> waiters;
  };
  explicit WakeBoard(std::unique_ptr<SharedMapping> mapping);
  Slot& slot(std::int64_t queue_id) const;

  std::unique_ptr<SharedMapping> mapping_;
};

}  // namespace kxqm
