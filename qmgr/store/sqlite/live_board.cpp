// sqlite/live_board.cpp: mapping the live board, setting it up afresh and
// putting its counts right, and its lock (see the header).
#include "store/sqlite/live_board.h"

#include <sys/mman.h>
#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <fstream>

#include "store/sqlite/live_board_layout.h"
#include "store/store_dir.h"

#if defined(__SANITIZE_THREAD__)
#define ZOLKA_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ZOLKA_THREAD_SANITIZER 1
#endif
#endif
#ifndef ZOLKA_THREAD_SANITIZER
#define ZOLKA_THREAD_SANITIZER 0
#endif
#if ZOLKA_THREAD_SANITIZER
#include <sanitizer/tsan_interface.h>
#endif

namespace kxqm {

namespace {

constexpr std::uint32_t kMagic = 0x4b584c42;  // "KXLB"
// Changes with the layout of the board.
constexpr std::uint32_t kLayout = 2;

// How long a lock waits before it looks whether the board is still there.
constexpr long kLockSliceNs = 200L * 1000 * 1000;

std::string current_boot_id() {
  std::ifstream in("/proc/sys/kernel/random/boot_id");
  std::string id;
  std::getline(in, id);
  return id;
}

// The thread sanitizer counts a lock taken from a holder that died as
// taken only from pthread_mutex_lock, not from the timed wait used here.
void note_taken_from_the_dead(pthread_mutex_t* mutex) {
#if ZOLKA_THREAD_SANITIZER
  __tsan_mutex_pre_lock(mutex, __tsan_mutex_try_lock);
  __tsan_mutex_post_lock(mutex, __tsan_mutex_try_lock, 0);
#else
  (void)mutex;
#endif
}

// A new epoch: never 0, and unlike the one before.
std::uint32_t new_epoch(std::uint32_t before) {
  std::uint32_t epoch = 0;
  while (epoch == 0 || epoch == before) {
    if (getrandom(&epoch, sizeof epoch, GRND_NONBLOCK) != sizeof epoch) {
      timespec now{};
      clock_gettime(CLOCK_MONOTONIC, &now);
      epoch = static_cast<std::uint32_t>(now.tv_nsec) ^ static_cast<std::uint32_t>(getpid()) ^
              (before * 2654435761u);
    }
  }
  return epoch;
}

}  // namespace

using board_fields::read_once;
using board_fields::write_once;

std::unique_ptr<LiveBoard> LiveBoard::open(const StoreDir& dir, StoreStatus* status,
                                           std::string* problem) {
  const std::size_t size = sizeof(Header) + kSlots * sizeof(Slot);
  auto mapping = SharedMapping::open(dir, kFileName, size, true, status, problem);
  if (!mapping) return nullptr;
  std::unique_ptr<LiveBoard> board(new LiveBoard(std::move(mapping)));
  // Set up afresh under the file's lock when it is new or was cut short
  // (its slots past the cut are gone), of another layout, from an earlier
  // boot, or without an epoch; then no process that used it has a slot on
  // it any more.  Otherwise only counts out of bounds are put right, under
  // the board's lock.
  Header& h = board->header();
  const std::string boot = current_boot_id();
  if (board->mapping_->was_short() || read_once(h.magic) != kMagic ||
      read_once(h.layout) != kLayout ||
      std::strncmp(h.boot_id, boot.c_str(), sizeof h.boot_id) != 0 || read_once(h.epoch) == 0) {
    board->set_up();
  } else {
    Lock lock(*board);
    board->repair();
  }
  board->epoch_ = read_once(h.epoch);
  board->mapping_->unlock();
  // Cut short while being set up: no use to anyone.
  if (board->lost()) {
    *status = StoreStatus::kFailed;
    *problem = dir.path() + "/" + kFileName + ": it was cut short while being opened";
    return nullptr;
  }
  return board;
}

void LiveBoard::set_up() {
  const std::uint32_t before = read_once(header().epoch);
  std::memset(mapping_->base(), 0, mapping_->size());
  Header& h = header();
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
  pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
  pthread_mutex_init(&h.mutex, &attr);
  pthread_mutexattr_destroy(&attr);
  const std::string boot = current_boot_id();
  std::strncpy(h.boot_id, boot.c_str(), sizeof h.boot_id - 1);
  h.epoch = new_epoch(before);
  h.layout = kLayout;
  h.magic = kMagic;
  msync(mapping_->base(), mapping_->size(), MS_SYNC);
}

void LiveBoard::repair() {
  Header& h = header();
  const std::int32_t used = read_once(h.slots_used);
  if (used < 0 || used > kSlots) {
    int last = 0;
    for (int i = 0; i < kSlots; ++i)
      if (read_once(slot(i).connection_id) != 0) last = i + 1;
    write_once(h.slots_used, last);
  }
  for (int i = 0; i < kSlots; ++i) {
    Slot& s = slot(i);
    const std::int32_t claims = read_once(s.claim_count);
    if (claims < 0 || claims > kClaimsPerSlot) write_once(s.claim_count, claims_of(s));
  }
}

LiveBoard::LiveBoard(std::unique_ptr<SharedMapping> mapping) : mapping_(std::move(mapping)) {}

LiveBoard::~LiveBoard() = default;

LiveBoard::Header& LiveBoard::header() const {
  return *static_cast<Header*>(mapping_->base());
}

LiveBoard::Slot& LiveBoard::slot(int index) const {
  auto* slots = reinterpret_cast<Slot*>(static_cast<char*>(mapping_->base()) + sizeof(Header));
  return slots[index];
}

int LiveBoard::slots_in_use() const {
  return std::clamp<std::int32_t>(read_once(header().slots_used), 0, kSlots);
}

int LiveBoard::claims_of(const Slot& s) {
  return std::clamp<std::int32_t>(read_once(s.claim_count), 0, kClaimsPerSlot);
}

bool LiveBoard::current() const {
  const std::uint32_t epoch = read_once(header().epoch);
  return !lost() && epoch == epoch_;
}

LiveBoard::Lock::Lock(LiveBoard& board) : board_(board), mutex_(&board.header().mutex) {
  // In slices, so that a wait on a board that is cut short ends: the next
  // try faults, the board is lost, and the zeros in its place are a free
  // lock.  A holder that died left its own slot (or a dead one's) half
  // changed at most; recovery empties those (invariant 7).
  // (By the realtime clock: a step of it only makes one slice longer or
  // shorter, and the sanitizers know this call.)
  for (;;) {
    timespec until{};
    clock_gettime(CLOCK_REALTIME, &until);
    until.tv_nsec += kLockSliceNs;
    if (until.tv_nsec >= 1000000000L) {
      until.tv_nsec -= 1000000000L;
      ++until.tv_sec;
    }
    const int rc = pthread_mutex_timedlock(mutex_, &until);
    if (rc == EOWNERDEAD) {
      pthread_mutex_consistent(mutex_);
      note_taken_from_the_dead(mutex_);
    }
    if (rc != ETIMEDOUT) return;
  }
}

LiveBoard::Lock::~Lock() {
  pthread_mutex_unlock(mutex_);
  // Lost while held: this thread's list of robust mutexes may lead through
  // the zeros now in the board's place.
  if (board_.lost()) board_.mapping_->keep_if_lost();
}

}  // namespace kxqm
