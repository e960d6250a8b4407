// live_board.cpp: the shared slots behind LiveBoard (see the header).
#include "store/live_board.h"

#include <sys/file.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "store/shared_file.h"

namespace kxqm {

namespace {

constexpr std::uint32_t kMagic = 0x4b584c42;  // "KXLB"
// Changes with the layout of the board.
constexpr std::uint32_t kLayout = 1;

// Linux makes a new id at each boot, so a board file left on disk can be told from one set up
// since the machine started. getline drops the newline; a file that cannot be read gives an empty
// string.
std::string current_boot_id() {
  std::ifstream in("/proc/sys/kernel/random/boot_id");
  std::string id;
  std::getline(in, id);
  return id;
}

}  // namespace

// Lies at the start of the mapping, with the slots right behind it. Processes share these bytes
// directly, so a change to the fields here or in Slot needs a new kLayout, or a process would read
// a board of the old shape.
struct LiveBoard::Header {
  std::uint32_t magic;
  std::uint32_t layout;
  char boot_id[48];  // the boot the board was set up in
  pthread_mutex_t mutex;
  std::int32_t slots_used;  // slots at and above this index are free
  std::atomic<std::uint64_t> removals;
};

std::unique_ptr<LiveBoard> LiveBoard::open(const std::string& path) {
  const std::size_t size = sizeof(Header) + kSlots * sizeof(Slot);
  int fd = -1;
  void* base = map_shared_file(path, size, &fd);
  if (base == nullptr) return nullptr;
  std::unique_ptr<LiveBoard> board(new LiveBoard(base, size));
  // Set up afresh under the file's lock when it is new, of another layout,
  // or from an earlier boot: then no process that used it still runs.
  Header& h = board->header();
  const std::string boot = current_boot_id();
  if (h.magic != kMagic || h.layout != kLayout ||
      std::strncmp(h.boot_id, boot.c_str(), sizeof h.boot_id) != 0) {
    // Zero is the empty state throughout: connection_id 0 is a free slot, queue_id 0 a free work
    // entry, and 0 an unused claim.
    std::memset(base, 0, size);
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
    // Robust, so that the death of a holder gives the next locker EOWNERDEAD instead of leaving it
    // waiting forever.
    pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
    pthread_mutex_init(&h.mutex, &attr);
    pthread_mutexattr_destroy(&attr);
    std::strncpy(h.boot_id, boot.c_str(), sizeof h.boot_id - 1);
    h.layout = kLayout;
    // The magic goes in after the rest; a board whose setup stopped before this still has magic 0
    // and is set up again by the next open.
    h.magic = kMagic;
    msync(base, size, MS_SYNC);
  }
  // The mapping keeps the file open, so its lock must be let go by hand.
  flock(fd, LOCK_UN);
  ::close(fd);
  return board;
}

LiveBoard::LiveBoard(void* base, std::size_t size) : base_(base), size_(size) {}

LiveBoard::~LiveBoard() {
  munmap(base_, size_);
}

LiveBoard::Header& LiveBoard::header() const {
  return *static_cast<Header*>(base_);
}

LiveBoard::Slot& LiveBoard::slot(int index) const {
  auto* slots = reinterpret_cast<Slot*>(static_cast<char*>(base_) + sizeof(Header));
  return slots[index];
}

// After EOWNERDEAD the mutex must be marked consistent before it is unlocked, otherwise every
// later lock attempt on it fails.
LiveBoard::Lock::Lock(LiveBoard& board) : mutex_(&board.header().mutex) {
  // A holder that died left its own slot (or a dead one's) half changed at
  // most; recovery empties those.
  if (pthread_mutex_lock(mutex_) == EOWNERDEAD) pthread_mutex_consistent(mutex_);
}

LiveBoard::Lock::~Lock() {
  pthread_mutex_unlock(mutex_);
}

// Takes the first free slot and returns its index, which the other calls use to name this
// connection; kNoSlot when the identity is too long or the board is full. The connection_id must
// not be 0, since that marks a free slot.
int LiveBoard::attach(std::int64_t connection_id, const ProcessIdentity& process) {
  // An identity that does not fit could not be judged later.
  if (process.boot_id.size() >= sizeof Slot::boot_id || process.host.size() >= sizeof Slot::host)
    return kNoSlot;
  Header& h = header();
  for (int i = 0; i < kSlots; ++i) {
    Slot& s = slot(i);
    if (s.connection_id != 0) continue;
    s.pid = process.pid;
    s.start_ticks = process.start_ticks;
    std::memset(s.boot_id, 0, sizeof s.boot_id);
    // Copies at most one byte less than the field, so the zero from the memset stays as the
    // terminator.
    process.boot_id.copy(s.boot_id, sizeof s.boot_id - 1);
    std::memset(s.host, 0, sizeof s.host);
    process.host.copy(s.host, sizeof s.host - 1);
    std::memset(static_cast<void*>(s.queues), 0, sizeof s.queues);
    s.claim_count = 0;
    for (auto& c : s.claims) c.store(0, std::memory_order_relaxed);
    s.connection_id = connection_id;
    // Scans stop at slots_used, so it has to cover this slot or its work and claims would go
    // unseen.
    if (i >= h.slots_used) h.slots_used = i + 1;
    return i;
  }
  return kNoSlot;
}

// Lowers slots_used past free slots at the end only. With slots 0 to 2 in use, detaching 1 leaves
// it at 3, and detaching 2 after that brings it down to 1.
void LiveBoard::detach(int index) {
  clear(index);
  slot(index).connection_id = 0;
  Header& h = header();
  while (h.slots_used > 0 && slot(h.slots_used - 1).connection_id == 0) --h.slots_used;
}

// Finds the slot's entry for a queue. The whole array is searched before a free entry is used,
// because the queue's own entry may lie behind a gap and a second one would split its counts. Null
// means there is no entry and add is false, or no entry is free.
LiveBoard::QueueWork* LiveBoard::work(int index, std::int64_t queue_id, bool add) {
  QueueWork* free = nullptr;
  for (QueueWork& w : slot(index).queues) {
    if (w.queue_id == queue_id) return &w;
    if (w.queue_id == 0 && free == nullptr) free = &w;
  }
  if (!add || free == nullptr) return nullptr;
  *free = {queue_id, 0, 0};
  return free;
}

// The net correction for work still open: reservations raise the depth and unsettled claims lower
// it. Reserved 5 and unsettled 2 give +3 here, while uncommitted() adds the same two up to 7.
std::int64_t LiveBoard::depth_change(std::int64_t queue_id) const {
  std::int64_t change = 0;
  for (int i = 0; i < header().slots_used; ++i) {
    const Slot& s = slot(i);
    if (s.connection_id == 0) continue;
    for (const QueueWork& w : s.queues)
      if (w.queue_id == queue_id) change += w.reserved - w.unsettled;
  }
  return change;
}

std::int64_t LiveBoard::uncommitted(std::int64_t queue_id, int except) const {
  std::int64_t held = 0;
  for (int i = 0; i < header().slots_used; ++i) {
    const Slot& s = slot(i);
    if (s.connection_id == 0 || i == except) continue;
    for (const QueueWork& w : s.queues)
      if (w.queue_id == queue_id) held += w.reserved + w.unsettled;
  }
  return held;
}

int LiveBoard::slot_of(std::int64_t connection_id) const {
  for (int i = 0; i < header().slots_used; ++i)
    if (slot(i).connection_id == connection_id) return i;
  return kNoSlot;
}

bool LiveBoard::reserve(int index, std::int64_t queue_id, int n) {
  QueueWork* w = work(index, queue_id, true);
  if (w == nullptr) return false;
  w->reserved += n;
  return true;
}

// The entry is given back only when both counts are 0: after reserving 3 and releasing 3 it is
// freed, unless a claim on the same queue is still unsettled.
void LiveBoard::release(int index, std::int64_t queue_id, int n) {
  QueueWork* w = work(index, queue_id, false);
  if (w == nullptr) return;
  w->reserved -= n;
  if (w->reserved == 0 && w->unsettled == 0) w->queue_id = 0;
}

// Looks at every claim place instead of trusting claim_count, which is not atomic and may be
// changing while a reader without the lock scans. Unused places hold 0, so 0 cannot serve as a
// seq.
bool LiveBoard::claimed(std::int64_t seq) const {
  for (int i = 0; i < header().slots_used; ++i) {
    const Slot& s = slot(i);
    for (int c = 0; c < kClaimsPerSlot; ++c)
      if (s.claims[c].load(std::memory_order_relaxed) == seq) return true;
  }
  return false;
}

// Call with the lock held, so that no other process claims the same seq between the check and the
// store.
LiveBoard::Claim LiveBoard::claim(int index, std::int64_t queue_id, std::int64_t seq) {
  if (claimed(seq)) return Claim::kTaken;
  Slot& s = slot(index);
  // Checked before work() may add an entry, so a refused claim leaves no entry with zero counts
  // behind.
  if (s.claim_count == kClaimsPerSlot) return Claim::kNoRoom;
  QueueWork* w = work(index, queue_id, true);
  if (w == nullptr) return Claim::kNoRoom;
  ++w->unsettled;
  s.claims[s.claim_count++].store(seq, std::memory_order_relaxed);
  return Claim::kClaimed;
}

// Lowers the count only; the seq stays claimed until drop_claim() or clear() takes it out.
void LiveBoard::settle(int index, std::int64_t queue_id, int n) {
  QueueWork* w = work(index, queue_id, false);
  if (w == nullptr) return;
  w->unsettled -= n;
  if (w->reserved == 0 && w->unsettled == 0) w->queue_id = 0;
}

void LiveBoard::unsettle(int index, std::int64_t queue_id, int n) {
  QueueWork* w = work(index, queue_id, true);
  if (w != nullptr) w->unsettled += n;
}

std::uint64_t LiveBoard::removals() const {
  return header().removals.load(std::memory_order_acquire);
}

void LiveBoard::note_removal() {
  // The release pairs with the acquire in removals(): whoever reads the new count also sees what
  // this process wrote before raising it.
  header().removals.fetch_add(1, std::memory_order_release);
}

// Dropping 7 from {7, 8, 9} leaves {9, 8, 0} and a claim_count of 2. The removal is counted even
// when seq is not found, and the unsettled count is left to settle().
void LiveBoard::drop_claim(int index, std::int64_t seq) {
  note_removal();
  Slot& s = slot(index);
  for (int c = 0; c < s.claim_count; ++c) {
    if (s.claims[c].load(std::memory_order_relaxed) != seq) continue;
    // The last one moves into the gap; a reader without the lock may miss
    // it for a moment, and claim() under the lock looks again.
    --s.claim_count;
    s.claims[c].store(s.claims[s.claim_count].load(std::memory_order_relaxed),
                      std::memory_order_relaxed);
    s.claims[s.claim_count].store(0, std::memory_order_relaxed);
    return;
  }
}

// Empties the work and the claims but keeps the identity and connection_id, so the slot stays
// attached; detach() goes on to free it.
void LiveBoard::clear(int index) {
  Slot& s = slot(index);
  std::memset(static_cast<void*>(s.queues), 0, sizeof s.queues);
  for (auto& c : s.claims) c.store(0, std::memory_order_relaxed);
  s.claim_count = 0;
}

// Only reports: each dead connection's slot index, claims and queues are copied out, and the slot
// stays taken until it is detached.
std::vector<LiveBoard::Abandoned> LiveBoard::abandoned(const LivenessCheck& alive) const {
  std::vector<Abandoned> out;
  for (int i = 0; i < header().slots_used; ++i) {
    const Slot& s = slot(i);
    if (s.connection_id == 0 || alive({s.pid, s.start_ticks, s.boot_id, s.host})) continue;
    Abandoned a{i, s.connection_id, {}, {}};
    for (int c = 0; c < s.claim_count; ++c)
      a.claims.push_back(s.claims[c].load(std::memory_order_relaxed));
    for (const QueueWork& w : s.queues)
      if (w.queue_id != 0) a.queues.push_back(w.queue_id);
    out.push_back(std::move(a));
  }
  return out;
}

}  // namespace kxqm
