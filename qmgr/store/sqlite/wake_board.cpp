// sqlite/wake_board.cpp: the shared futex slots behind WakeBoard.
#include "store/sqlite/wake_board.h"

#include <fcntl.h>
#include <linux/futex.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <ctime>

#include "store/store_dir.h"

namespace kxqm {

namespace {
// Lets getters sleep on a counter in shared memory until another thread or process moves it. A
// caller takes mark() before looking for a message and hands it to wait(), so an announce() in
// between makes the wait return at once. Waiters and announcers meet only in the two words of a
// slot, without a lock.
static_assert(sizeof(std::atomic<std::uint32_t>) == 4);
static_assert(std::atomic<std::uint32_t>::is_always_lock_free);

long futex(void* addr, int op, std::uint32_t value, const timespec* timeout) {
  return syscall(SYS_futex, addr, op, value, timeout, nullptr, 0);
}
}  // namespace

std::unique_ptr<WakeBoard> WakeBoard::open(const StoreDir& dir, StoreStatus* status,
                                           std::string* problem) {
  auto mapping = SharedMapping::open(dir, kFileName, kSlots * sizeof(Slot), false, status, problem);
  if (!mapping) return nullptr;
  return std::unique_ptr<WakeBoard>(new WakeBoard(std::move(mapping)));
}

WakeBoard::WakeBoard(std::unique_ptr<SharedMapping> mapping) : mapping_(std::move(mapping)) {}

WakeBoard::~WakeBoard() = default;

WakeBoard::Slot& WakeBoard::slot(std::int64_t queue_id) const {
  // Unsigned, so that a negative id cannot give a negative index. Queues 1 and 257 share slot 1.
  auto index = static_cast<std::uint64_t>(queue_id) % kSlots;
  return static_cast<Slot*>(mapping_->base())[index];
}

std::uint32_t WakeBoard::mark(std::int64_t queue_id) const {
  return slot(queue_id).counter.load(std::memory_order_seq_cst);
}

void WakeBoard::wait(std::int64_t queue_id, std::uint32_t mark, std::chrono::milliseconds timeout) {
  if (timeout.count() <= 0 || lost()) return;
  Slot& s = slot(queue_id);
  // Counted before the counter is read again, while announce() bumps before it reads waiters. In
  // this order at least one side sees the other, so no wake-up falls between them.
  s.waiters.fetch_add(1, std::memory_order_seq_cst);
  // Zeros since the add faulted: nobody will ever wake this word.
  if (s.counter.load(std::memory_order_seq_cst) == mark && !lost()) {
    // The kernel compares the word with mark once more before sleeping, which covers a bump after
    // the check above. The timeout is relative: 1500 ms becomes 1 s and 500000000 ns.
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(timeout.count() / 1000);
    ts.tv_nsec = static_cast<long>(timeout.count() % 1000) * 1000000L;
    // Shared (not private) futex: the word lives in a file mapping that
    // other processes see.  EINTR, EAGAIN and timeouts all just return.
    futex(&s.counter, FUTEX_WAIT, mark, &ts);
  }
  s.waiters.fetch_sub(1, std::memory_order_seq_cst);
}

void WakeBoard::announce(std::int64_t queue_id) {
  Slot& s = slot(queue_id);
  s.counter.fetch_add(1, std::memory_order_seq_cst);
  // Wakes all sleepers, since a single one might be waiting for another queue of this slot.
  if (s.waiters.load(std::memory_order_seq_cst) != 0)
    futex(&s.counter, FUTEX_WAKE, INT_MAX, nullptr);
}

}  // namespace kxqm
