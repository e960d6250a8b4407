// sqlite/live_board.cpp: the shared slots behind LiveBoard (see the header).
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

// A field of the board read once: the compiler may not read it again
// later and find another value there.
template <class T>
T read_once(const T& field) {
  return __atomic_load_n(&field, __ATOMIC_RELAXED);
}
template <class T>
void write_once(T& field, T value) {
  __atomic_store_n(&field, value, __ATOMIC_RELAXED);
}

// Adds to a count of the board without overflow, whatever it held.
void add_to(std::int32_t& count, int n) {
  write_once(count, static_cast<std::int32_t>(static_cast<std::uint32_t>(read_once(count)) +
                                              static_cast<std::uint32_t>(n)));
}

std::int64_t bounded(std::int64_t count) {
  return std::clamp(count, -LiveBoard::kCountLimit, LiveBoard::kCountLimit);
}

// A text field of the board, which may lack its terminating NUL.
std::string text_of(const char* field, std::size_t size) {
  return std::string(field, strnlen(field, size));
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

struct LiveBoard::Header {
  std::uint32_t magic;
  std::uint32_t layout;
  char boot_id[48];  // the boot the board was set up in
  pthread_mutex_t mutex;
  std::int32_t slots_used;  // slots at and above this index are free
  std::uint32_t epoch;      // new at every set-up, never 0
  std::atomic<std::uint64_t> removals;
};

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
  // changed at most; recovery empties those.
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

int LiveBoard::attach(std::int64_t connection_id, const ProcessIdentity& process) {
  // An identity that does not fit could not be judged later.
  if (process.boot_id.size() >= sizeof Slot::boot_id || process.host.size() >= sizeof Slot::host)
    return kNoSlot;
  if (!current()) return kNoSlot;
  Header& h = header();
  for (int i = 0; i < kSlots; ++i) {
    Slot& s = slot(i);
    if (read_once(s.connection_id) != 0) continue;
    s.pid = process.pid;
    s.start_ticks = process.start_ticks;
    std::memset(s.boot_id, 0, sizeof s.boot_id);
    process.boot_id.copy(s.boot_id, sizeof s.boot_id - 1);
    std::memset(s.host, 0, sizeof s.host);
    process.host.copy(s.host, sizeof s.host - 1);
    std::memset(static_cast<void*>(s.queues), 0, sizeof s.queues);
    write_once(s.claim_count, 0);
    for (auto& c : s.claims) c.store(0, std::memory_order_relaxed);
    write_once(s.connection_id, connection_id);
    if (i >= slots_in_use()) write_once(h.slots_used, i + 1);
    return i;
  }
  return kNoSlot;
}

bool LiveBoard::writable(int index) const {
  return index >= 0 && index < kSlots && current();
}

void LiveBoard::detach(int index) {
  if (!writable(index)) return;
  clear(index);
  write_once(slot(index).connection_id, std::int64_t{0});
  Header& h = header();
  int used = slots_in_use();
  while (used > 0 && read_once(slot(used - 1).connection_id) == 0) --used;
  write_once(h.slots_used, used);
}

LiveBoard::QueueWork* LiveBoard::work(int index, std::int64_t queue_id, bool add) {
  if (!writable(index)) return nullptr;
  QueueWork* free = nullptr;
  for (QueueWork& w : slot(index).queues) {
    const std::int64_t id = read_once(w.queue_id);
    if (id == queue_id) return &w;
    if (id == 0 && free == nullptr) free = &w;
  }
  if (!add || free == nullptr) return nullptr;
  *free = {queue_id, 0, 0};
  return free;
}

std::int64_t LiveBoard::depth_change(std::int64_t queue_id) const {
  std::int64_t change = 0;
  const int used = slots_in_use();
  for (int i = 0; i < used; ++i) {
    const Slot& s = slot(i);
    if (read_once(s.connection_id) == 0) continue;
    for (const QueueWork& w : s.queues)
      if (read_once(w.queue_id) == queue_id)
        change += std::int64_t{read_once(w.reserved)} - read_once(w.unsettled);
  }
  return bounded(change);
}

std::int64_t LiveBoard::uncommitted(std::int64_t queue_id, int except) const {
  std::int64_t held = 0;
  const int used = slots_in_use();
  for (int i = 0; i < used; ++i) {
    const Slot& s = slot(i);
    if (read_once(s.connection_id) == 0 || i == except) continue;
    for (const QueueWork& w : s.queues)
      if (read_once(w.queue_id) == queue_id)
        held += std::int64_t{read_once(w.reserved)} + read_once(w.unsettled);
  }
  return bounded(held);
}

int LiveBoard::slot_of(std::int64_t connection_id) const {
  const int used = slots_in_use();
  for (int i = 0; i < used; ++i)
    if (read_once(slot(i).connection_id) == connection_id) return i;
  return kNoSlot;
}

bool LiveBoard::reserve(int index, std::int64_t queue_id, int n) {
  QueueWork* w = work(index, queue_id, true);
  if (w == nullptr) return false;
  add_to(w->reserved, n);
  return true;
}

void LiveBoard::release(int index, std::int64_t queue_id, int n) {
  QueueWork* w = work(index, queue_id, false);
  if (w == nullptr) return;
  add_to(w->reserved, -n);
  if (read_once(w->reserved) == 0 && read_once(w->unsettled) == 0) write_once(w->queue_id, {});
}

bool LiveBoard::claimed(std::int64_t seq) const {
  const int used = slots_in_use();
  for (int i = 0; i < used; ++i) {
    const Slot& s = slot(i);
    for (int c = 0; c < kClaimsPerSlot; ++c)
      if (s.claims[c].load(std::memory_order_relaxed) == seq) return true;
  }
  return false;
}

LiveBoard::Claim LiveBoard::claim(int index, std::int64_t queue_id, std::int64_t seq) {
  if (claimed(seq)) return Claim::kTaken;
  if (!writable(index)) return Claim::kNoRoom;
  Slot& s = slot(index);
  const int count = claims_of(s);
  if (count == kClaimsPerSlot) return Claim::kNoRoom;
  QueueWork* w = work(index, queue_id, true);
  if (w == nullptr) return Claim::kNoRoom;
  add_to(w->unsettled, 1);
  s.claims[count].store(seq, std::memory_order_relaxed);
  write_once(s.claim_count, count + 1);
  return Claim::kClaimed;
}

void LiveBoard::settle(int index, std::int64_t queue_id, int n) {
  QueueWork* w = work(index, queue_id, false);
  if (w == nullptr) return;
  add_to(w->unsettled, -n);
  if (read_once(w->reserved) == 0 && read_once(w->unsettled) == 0) write_once(w->queue_id, {});
}

void LiveBoard::unsettle(int index, std::int64_t queue_id, int n) {
  QueueWork* w = work(index, queue_id, true);
  if (w != nullptr) add_to(w->unsettled, n);
}

std::uint64_t LiveBoard::removals() const {
  return header().removals.load(std::memory_order_acquire);
}

void LiveBoard::note_removal() {
  header().removals.fetch_add(1, std::memory_order_release);
}

void LiveBoard::drop_claim(int index, std::int64_t seq) {
  note_removal();
  if (!writable(index)) return;
  Slot& s = slot(index);
  int count = claims_of(s);
  for (int c = 0; c < count; ++c) {
    if (s.claims[c].load(std::memory_order_relaxed) != seq) continue;
    // The last one moves into the gap; a reader without the lock may miss
    // it for a moment, and claim() under the lock looks again.
    --count;
    write_once(s.claim_count, count);
    s.claims[c].store(s.claims[count].load(std::memory_order_relaxed), std::memory_order_relaxed);
    s.claims[count].store(0, std::memory_order_relaxed);
    return;
  }
}

void LiveBoard::clear(int index) {
  if (!writable(index)) return;
  Slot& s = slot(index);
  std::memset(static_cast<void*>(s.queues), 0, sizeof s.queues);
  for (auto& c : s.claims) c.store(0, std::memory_order_relaxed);
  write_once(s.claim_count, 0);
}

std::vector<LiveBoard::Abandoned> LiveBoard::abandoned(const LivenessCheck& alive) const {
  std::vector<Abandoned> out;
  const int used = slots_in_use();
  for (int i = 0; i < used; ++i) {
    const Slot& s = slot(i);
    const std::int64_t connection_id = read_once(s.connection_id);
    if (connection_id == 0) continue;
    const ProcessIdentity owner{read_once(s.pid), read_once(s.start_ticks),
                                text_of(s.boot_id, sizeof s.boot_id),
                                text_of(s.host, sizeof s.host)};
    if (alive(owner)) continue;
    Abandoned a{i, connection_id, {}, {}};
    const int count = claims_of(s);
    for (int c = 0; c < count; ++c) a.claims.push_back(s.claims[c].load(std::memory_order_relaxed));
    for (const QueueWork& w : s.queues)
      if (const std::int64_t id = read_once(w.queue_id); id != 0) a.queues.push_back(id);
    out.push_back(std::move(a));
  }
  return out;
}

}  // namespace kxqm
