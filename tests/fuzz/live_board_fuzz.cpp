// live_board_fuzz.cpp: any bytes as the live board and the wake board of
// a store, then what the connections of a process do with them, while
// other processes (played by the input) change the files under them.
//
// The input: a switch byte, the live board's bytes (two bytes of length
// first, little-endian), the wake board's (likewise), then operations of
// three bytes each: what to do, and an argument.  Bit 0 of the switches
// stamps this boot's identity into the live board's header, so that a
// header otherwise valid is taken as it is and its slots are used.  The
// bytes of the board's lock are always cleared, and never written by the
// operations: a lock held by a process that the input only makes up would
// be waited for, rightly, for ever (any member of a group's share can
// hold up the others so, as they can by holding the lock in a process).
//
// The boards are real files in a directory of the run, opened as the
// store opens them; an operation may cut a file short under the mappings
// (the process must survive it) and open the boards again.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "store/sqlite/live_board.h"
#include "store/sqlite/wake_board.h"
#include "store/store_dir.h"

namespace {

using kxqm::LiveBoard;
using kxqm::WakeBoard;

constexpr std::size_t kBootIdAt = 8;
constexpr std::size_t kBootIdSize = 48;
constexpr std::size_t kLockAt = 56;
constexpr std::size_t kLockSize = 40;
constexpr int kMaxOperations = 64;

const std::string& run_dir() {
  static const std::string dir = [] {
    // In memory when the machine has it: the boards are set up afresh (and
    // written back) for nearly every input.
    char in_memory[] = "/dev/shm/live-board-fuzz-XXXXXX";
    char on_disk[] = "/tmp/live-board-fuzz-XXXXXX";
    if (mkdtemp(in_memory) != nullptr) return std::string(in_memory);
    if (mkdtemp(on_disk) == nullptr) abort();
    return std::string(on_disk);
  }();
  return dir;
}

std::string boot_id() {
  std::ifstream in("/proc/sys/kernel/random/boot_id");
  std::string id;
  std::getline(in, id);
  return id;
}

class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  size_t left() const { return size_ - at_; }
  uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
  std::vector<uint8_t> chunk() {
    size_t n = byte();
    n |= static_cast<size_t>(byte()) << 8;
    if (n > left()) n = left();
    std::vector<uint8_t> out(data_ + at_, data_ + at_ + n);
    at_ += n;
    return out;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

void write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) abort();
  if (!bytes.empty() && write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
    abort();
  close(fd);
}

// The boards of the run's directory, opened as the store opens them.
struct Boards {
  std::unique_ptr<LiveBoard> live;
  std::unique_ptr<WakeBoard> wake;
  bool open() {
    kxqm::StoreDir dir;
    kxqm::StoreStatus status;
    std::string problem;
    if (!kxqm::StoreDir::open(run_dir(), &dir, &status, &problem)) abort();
    live = LiveBoard::open(dir, &status, &problem);
    wake = WakeBoard::open(dir, &status, &problem);
    return live && wake;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  const uint8_t switches = in.byte();
  std::vector<uint8_t> live = in.chunk();
  const std::vector<uint8_t> wake = in.chunk();
  if (live.size() > kLockAt)
    std::memset(live.data() + kLockAt, 0, std::min(kLockSize, live.size() - kLockAt));
  if ((switches & 1) != 0 && live.size() >= kBootIdAt + kBootIdSize) {
    const std::string id = boot_id();
    std::memset(live.data() + kBootIdAt, 0, kBootIdSize);
    std::memcpy(live.data() + kBootIdAt, id.data(), std::min(id.size(), kBootIdSize - 1));
  }
  const std::string live_path = run_dir() + "/" + LiveBoard::kFileName;
  const std::string wake_path = run_dir() + "/" + WakeBoard::kFileName;
  write_file(live_path, live);
  write_file(wake_path, wake);

  Boards b;
  if (!b.open()) return 0;
  std::vector<int> slots;
  uint64_t sum = 0;
  // Enough operations for any sequence a connection makes between two
  // looks at the board; more only slow the search.
  for (int n = 0; n < kMaxOperations && in.left() >= 3; ++n) {
    const uint8_t op = in.byte();
    const uint8_t a = in.byte();
    const uint8_t c = in.byte();
    // Slots as a connection has them, and now and then one it never had.
    const int slot =
        slots.empty() || (a & 0x80) != 0 ? static_cast<int>(a) - 8 : slots[a % slots.size()];
    const int64_t queue = 1 + c % 12;
    const int64_t seq = 1000 + c;
    LiveBoard& l = *b.live;
    switch (op % 20) {
      case 0: {
        LiveBoard::Lock lock(l);
        kxqm::ProcessIdentity p{getpid(), a, "boot", "host"};
        const int s = l.attach(1 + c, p);
        if (s != LiveBoard::kNoSlot) slots.push_back(s);
        break;
      }
      case 1: {
        LiveBoard::Lock lock(l);
        l.detach(slot);
        break;
      }
      case 2: {
        LiveBoard::Lock lock(l);
        sum += static_cast<uint64_t>(l.depth_change(queue));
        break;
      }
      case 3: {
        LiveBoard::Lock lock(l);
        sum +=
            static_cast<uint64_t>(l.uncommitted(queue, (a & 1) != 0 ? slot : LiveBoard::kNoSlot));
        break;
      }
      case 4: {
        LiveBoard::Lock lock(l);
        sum += l.reserve(slot, queue, 1 + a % 3);
        break;
      }
      case 5: {
        LiveBoard::Lock lock(l);
        l.release(slot, queue, 1 + a % 3);
        break;
      }
      case 6: {
        LiveBoard::Lock lock(l);
        sum += static_cast<uint64_t>(l.claim(slot, queue, seq));
        break;
      }
      case 7:
        sum += l.claimed(seq);
        break;
      case 8: {
        LiveBoard::Lock lock(l);
        l.settle(slot, queue, 1);
        break;
      }
      case 9: {
        LiveBoard::Lock lock(l);
        l.unsettle(slot, queue, 1);
        break;
      }
      case 10: {
        LiveBoard::Lock lock(l);
        l.drop_claim(slot, seq);
        break;
      }
      case 11: {
        LiveBoard::Lock lock(l);
        l.clear(slot);
        break;
      }
      case 12: {
        LiveBoard::Lock lock(l);
        sum += static_cast<uint64_t>(l.slot_of(1 + c));
        break;
      }
      case 13: {
        LiveBoard::Lock lock(l);
        const auto gone = l.abandoned([a](const kxqm::ProcessIdentity& p) {
          return ((p.pid ^ a) & 1) != 0 && !p.host.empty();
        });
        for (const auto& g : gone) {
          sum += g.claims.size() + g.queues.size();
          l.detach(g.slot);
        }
        break;
      }
      case 14:
        sum += l.removals() + l.current();
        l.note_removal();
        break;
      case 15: {
        // Another process writes the board at any moment (but its lock,
        // which another process may rightly hold for ever).
        off_t at = (static_cast<off_t>(a) << 9 | c) % 135280;
        if (at >= static_cast<off_t>(kLockAt) && at < static_cast<off_t>(kLockAt + kLockSize))
          at = kLockAt + kLockSize;
        int fd = ::open(live_path.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd >= 0) {
          const int32_t value = static_cast<int32_t>(static_cast<uint32_t>(a) << 24 | c);
          if (pwrite(fd, &value, sizeof value, at & ~off_t{3}) < 0) sum += 1;
          close(fd);
        }
        break;
      }
      case 16:
        sum += b.wake->mark(queue);
        b.wake->announce(queue);
        b.wake->wait(queue, b.wake->mark(queue) + 1, std::chrono::milliseconds(0));
        break;
      case 17:
        // Another process cuts a file short under the mappings.
        if (truncate((a & 1) != 0 ? wake_path.c_str() : live_path.c_str(), c * 16) != 0) abort();
        break;
      case 18:
        // The store maps the files again (and sets a board up afresh).
        slots.clear();
        if (!b.open()) return 0;
        break;
      default:
        sum += l.lost() + b.wake->lost();
        break;
    }
  }
  // Something observable, so that nothing above is left out.
  if (sum == 0x5eed5eed5eed5eedULL) write(2, "", 0);
  return 0;
}
