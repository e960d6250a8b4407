// sqlite/board_faults.cpp: the process's SIGBUS handler and its table of board
// mappings (see the header).
//
// The table is a chain of fixed blocks that only ever grows: the handler
// walks it with atomic loads alone, and an entry is taken and given back
// with compare-and-swap, so neither side ever waits for the other.  Each
// entry goes through these states:
//
//   kFree -> kClaimed (being filled in) -> kWatched -> kLost
//
// and back to kFree when its mapping is given up.  Only the page that
// faulted is replaced: the pages that are still the file's stay so (the
// board's lock among them, which other processes share, and which a
// thread of this one may hold at that moment).  Each page that faults
// later is replaced in turn.
#include "store/sqlite/board_faults.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <mutex>

namespace kxqm {

namespace {

enum State : int { kFree, kClaimed, kWatched, kLost };

constexpr int kEntriesPerBlock = 64;

}  // namespace

class BoardMappingEntry {
 public:
  std::atomic<int> state{kFree};
  std::atomic<std::uintptr_t> begin{0};
  std::atomic<std::size_t> size{0};
};

namespace {

struct Block {
  BoardMappingEntry entries[kEntriesPerBlock];
  std::atomic<Block*> next{nullptr};
};

// At most this many blocks: a process with thousands of boards mapped at
// once leaves the rest unwatched rather than grow without bound.
constexpr int kMaxBlocks = 256;

Block first_block;
std::atomic<int> block_count{1};

// The program's handler of SIGBUS before ours.
struct sigaction previous_action;

static_assert(std::atomic<std::uintptr_t>::is_always_lock_free);
static_assert(std::atomic<std::size_t>::is_always_lock_free);
static_assert(std::atomic<int>::is_always_lock_free);
static_assert(std::atomic<Block*>::is_always_lock_free);

BoardMappingEntry* entry_at(void* address) {
  const auto a = reinterpret_cast<std::uintptr_t>(address);
  for (Block* b = &first_block; b != nullptr; b = b->next.load(std::memory_order_acquire)) {
    for (BoardMappingEntry& e : b->entries) {
      const int state = e.state.load(std::memory_order_acquire);
      if (state < kWatched) continue;
      const std::uintptr_t begin = e.begin.load(std::memory_order_relaxed);
      if (a >= begin && a - begin < e.size.load(std::memory_order_relaxed)) return &e;
    }
  }
  return nullptr;
}

// Hands a fault that is none of ours to the handler that was there before.
void pass_on(int signal, siginfo_t* info, void* context) {
  if ((previous_action.sa_flags & SA_SIGINFO) != 0 && previous_action.sa_sigaction != nullptr) {
    previous_action.sa_sigaction(signal, info, context);
    return;
  }
  if (previous_action.sa_handler != SIG_DFL && previous_action.sa_handler != SIG_IGN &&
      (previous_action.sa_flags & SA_SIGINFO) == 0) {
    previous_action.sa_handler(signal);
    return;
  }
  // None: the default action again, which the access that faults once more
  // on return meets (the kernel does not let a fault's SIGBUS be ignored).
  sigaction(SIGBUS, &previous_action, nullptr);
}

void on_bus_fault(int signal, siginfo_t* info, void* context) {
  BoardMappingEntry* e = info != nullptr ? entry_at(info->si_addr) : nullptr;
  if (e == nullptr) {
    pass_on(signal, info, context);
    return;
  }
  // The faulting page, by the page size the kernel maps (at least 4 KiB;
  // a larger one only replaces more).
  static const std::uintptr_t page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto at = reinterpret_cast<std::uintptr_t>(info->si_addr) & ~(page - 1);
  void* zeros = mmap(reinterpret_cast<void*>(at), page, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
  if (zeros != reinterpret_cast<void*>(at)) {
    pass_on(signal, info, context);
    return;
  }
  e->state.store(kLost, std::memory_order_release);
}

void install_handler() {
  struct sigaction action {};
  action.sa_sigaction = on_bus_fault;
  action.sa_flags = SA_SIGINFO | SA_RESTART | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  sigaction(SIGBUS, &action, &previous_action);
}

BoardMappingEntry* claim_entry() {
  for (Block* b = &first_block;;) {
    for (BoardMappingEntry& e : b->entries) {
      int free = kFree;
      if (e.state.compare_exchange_strong(free, kClaimed, std::memory_order_acq_rel)) return &e;
    }
    Block* next = b->next.load(std::memory_order_acquire);
    if (next == nullptr) {
      if (block_count.fetch_add(1, std::memory_order_relaxed) >= kMaxBlocks) {
        block_count.fetch_sub(1, std::memory_order_relaxed);
        return nullptr;
      }
      // Blocks are never freed: the handler may be walking them.
      Block* grown = new Block;
      if (!b->next.compare_exchange_strong(next, grown, std::memory_order_acq_rel)) {
        delete grown;
        block_count.fetch_sub(1, std::memory_order_relaxed);
      } else {
        next = grown;
      }
    }
    b = next;
  }
}

}  // namespace

BoardMappingEntry* register_board_mapping(void* base, std::size_t size) {
  static std::once_flag installed;
  std::call_once(installed, install_handler);
  BoardMappingEntry* e = claim_entry();
  if (e == nullptr) return nullptr;
  e->begin.store(reinterpret_cast<std::uintptr_t>(base), std::memory_order_relaxed);
  e->size.store(size, std::memory_order_relaxed);
  e->state.store(kWatched, std::memory_order_release);
  return e;
}

bool unregister_board_mapping(BoardMappingEntry* e) {
  if (e == nullptr) return false;
  const int state = e->state.exchange(kClaimed, std::memory_order_acq_rel);
  e->begin.store(0, std::memory_order_relaxed);
  e->size.store(0, std::memory_order_relaxed);
  e->state.store(kFree, std::memory_order_release);
  return state == kLost;
}

bool board_mapping_lost(const BoardMappingEntry* e) {
  return e != nullptr && e->state.load(std::memory_order_acquire) == kLost;
}

}  // namespace kxqm
