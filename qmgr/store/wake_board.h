// wake_board.h: prompt wake-ups between threads and processes.
//
// A small file beside the store is mapped shared into every process that
// uses the queue manager.  It holds a fixed number of slots; a queue hashes
// to one of them.  A slot is a change counter and a count of waiters: a
// getter reads the counter, looks for a message and, finding none, sleeps on
// the counter (a futex on the shared mapping) until it changes; whoever makes
// a message available bumps the counter and wakes the sleepers if there are
// any.  Two queues sharing a slot only cost a spurious wake-up.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace kxqm {

class WakeBoard {
 public:
  // Maps the board file at path, creating it with all its blocks if
  // needed.  Returns null if the file cannot be made, allocated or mapped,
  // with errno telling why (ENOSPC: the file system is full).
  static std::unique_ptr<WakeBoard> open(const std::string& path);
  ~WakeBoard();
  WakeBoard(const WakeBoard&) = delete;
  WakeBoard& operator=(const WakeBoard&) = delete;

  std::uint32_t mark(std::int64_t queue_id) const;
  // Sleeps until the slot of queue_id no longer holds mark, or timeout.
  void wait(std::int64_t queue_id, std::uint32_t mark, std::chrono::milliseconds timeout);
  // Moves the slot of queue_id on and wakes its sleepers.
  void announce(std::int64_t queue_id);

  static constexpr std::size_t kSlots = 256;

 private:
  struct Slot {
    std::atomic<std::uint32_t> counter;
    std::atomic<std::uint32_t> waiters;
  };
  WakeBoard(void* base, std::size_t size);
  Slot& slot(std::int64_t queue_id) const;

  void* base_;
  std::size_t size_;
};

}  // namespace kxqm
