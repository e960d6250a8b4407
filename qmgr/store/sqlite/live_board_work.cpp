// sqlite/live_board_work.cpp: the work of the live board's slots:
// attaching connections, reserving places, claiming, settling and dropping
// claims, and what recovery and depth read of them (see live_board.h).
#include <algorithm>
#include <cstring>

#include "store/sqlite/live_board.h"
#include "store/sqlite/live_board_layout.h"

namespace kxqm {

using board_fields::read_once;
using board_fields::write_once;

namespace {

// Adds to a count of the board without overflow, whatever it held.
void add_to(std::int32_t& count, int n) {
  // The sum is made unsigned, where wrapping is defined, so a damaged count cannot cause signed
  // overflow. Callers subtract by passing -n: 2 and -1 add as 2 + 4294967295, which wraps to 1.
  write_once(count, static_cast<std::int32_t>(static_cast<std::uint32_t>(read_once(count)) +
                                              static_cast<std::uint32_t>(n)));
}

std::int64_t bounded(std::int64_t count) {
  // The sums passed in cannot overflow 64 bits first: 256 slots of 8 entries, each adding less
  // than 2^32 either way, stay within 2^43.
  return std::clamp(count, -LiveBoard::kCountLimit, LiveBoard::kCountLimit);
}

// A text field of the board, which may lack its terminating NUL.
std::string text_of(const char* field, std::size_t size) {
  return std::string(field, strnlen(field, size));
}

}  // namespace

// Takes the lowest free slot, gaps left by detach() included. connection_id must not be 0, which
// marks a slot as free.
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
    // Zeroed first and filled to one byte less than its size, so the text always ends in a NUL;
    // the length check above means nothing is cut off.
    std::memset(s.boot_id, 0, sizeof s.boot_id);
    process.boot_id.copy(s.boot_id, sizeof s.boot_id - 1);
    std::memset(s.host, 0, sizeof s.host);
    process.host.copy(s.host, sizeof s.host - 1);
    std::memset(static_cast<void*>(s.queues), 0, sizeof s.queues);
    write_once(s.claim_count, 0);
    for (auto& c : s.claims) c.store(0, std::memory_order_relaxed);
    // Stored after the slot's other fields, since a nonzero id is what makes depth_change(),
    // uncommitted() and abandoned() look at the slot.
    write_once(s.connection_id, connection_id);
    if (i >= slots_in_use()) write_once(h.slots_used, i + 1);
    return i;
  }
  return kNoSlot;
}

// Invariant 9: only a slot of a board that is still current.
bool LiveBoard::writable(int index) const {
  // kNoSlot fails the range check, so a caller without a slot may pass it on and its change is
  // dropped.
  return index >= 0 && index < kSlots && current();
}

void LiveBoard::detach(int index) {
  if (!writable(index)) return;
  // claimed() does not look at connection_id, so claims left in a freed slot would still keep
  // others from their messages.
  clear(index);
  write_once(slot(index).connection_id, std::int64_t{0});
  Header& h = header();
  // The mark drops past every free slot at the end: with slots 0, 1 and 4 taken and the mark at 5,
  // freeing 4 brings it to 2, while freeing 1 leaves it at 5.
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
    // The search goes on past a free entry, because the queue's own may come later; stopping here
    // would split its counts over two entries.
    if (id == 0 && free == nullptr) free = &w;
  }
  if (!add || free == nullptr) return nullptr;
  *free = {queue_id, 0, 0};
  return free;
}

// One slot with 3 reserved and 1 unsettled and another with 0 and 4 give 2 - 4 = -2; a negative
// change is normal when gets outweigh puts.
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

// The queue's depth is not checked here: the caller does that under the same lock. False also
// comes back when the board is no longer current.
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
  // An entry with both counts at 0 is given up, so that a slot can work on more than eight queues
  // over time, though not at once.
  if (read_once(w->reserved) == 0 && read_once(w->unsettled) == 0) write_once(w->queue_id, {});
}

bool LiveBoard::claimed(std::int64_t seq) const {
  const int used = slots_in_use();
  for (int i = 0; i < used; ++i) {
    const Slot& s = slot(i);
    // Looks at the whole array and not just up to claim_count, which may be changing under a
    // reader without the lock. Empty entries hold 0, so seq must not be 0.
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
  // Checked before work() adds an entry, so a slot with no claims left does not use up a queue
  // entry for nothing.
  if (count == kClaimsPerSlot) return Claim::kNoRoom;
  QueueWork* w = work(index, queue_id, true);
  if (w == nullptr) return Claim::kNoRoom;
  add_to(w->unsettled, 1);
  s.claims[count].store(seq, std::memory_order_relaxed);
  write_once(s.claim_count, count + 1);
  return Claim::kClaimed;
}

// Only the count changes: the sequence numbers stay in claims, so other getters are still refused
// the messages until drop_claim().
void LiveBoard::settle(int index, std::int64_t queue_id, int n) {
  QueueWork* w = work(index, queue_id, false);
  if (w == nullptr) return;
  add_to(w->unsettled, -n);
  if (read_once(w->reserved) == 0 && read_once(w->unsettled) == 0) write_once(w->queue_id, {});
}

void LiveBoard::unsettle(int index, std::int64_t queue_id, int n) {
  // Adds the entry if need be, as settle() may have given it up when both counts reached 0.
  QueueWork* w = work(index, queue_id, true);
  if (w != nullptr) add_to(w->unsettled, n);
}

std::uint64_t LiveBoard::removals() const {
  // Acquire pairs with the release in note_removal(): a reader that sees the new count also sees
  // what the remover wrote to the board before it.
  return header().removals.load(std::memory_order_acquire);
}

void LiveBoard::note_removal() {
  header().removals.fetch_add(1, std::memory_order_release);
}

void LiveBoard::drop_claim(int index, std::int64_t seq) {
  // Counted whatever the claim came to (invariant 6).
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
    // Dropping 11 from 10, 11, 12 copies 12 over it and zeroes the third entry, leaving 10, 12. If
    // seq is the last claim, it is copied onto itself and then zeroed.
    s.claims[c].store(s.claims[count].load(std::memory_order_relaxed), std::memory_order_relaxed);
    s.claims[count].store(0, std::memory_order_relaxed);
    return;
  }
}

// The slot keeps its connection and process, so it stays taken until detach().
void LiveBoard::clear(int index) {
  if (!writable(index)) return;
  Slot& s = slot(index);
  std::memset(static_cast<void*>(s.queues), 0, sizeof s.queues);
  for (auto& c : s.claims) c.store(0, std::memory_order_relaxed);
  write_once(s.claim_count, 0);
}

// Only reports: the caller empties and frees the slots, under the same lock so that the indexes
// still hold.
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
    // Settled claims are listed too, since they stay in the array until dropped.
    for (int c = 0; c < count; ++c) a.claims.push_back(s.claims[c].load(std::memory_order_relaxed));
    for (const QueueWork& w : s.queues)
      if (const std::int64_t id = read_once(w.queue_id); id != 0) a.queues.push_back(id);
    out.push_back(std::move(a));
  }
  return out;
}

}  // namespace kxqm
