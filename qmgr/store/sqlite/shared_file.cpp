// sqlite/shared_file.cpp: mapping the shared files of a store (see the header).
#include "store/sqlite/shared_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "store/sqlite/board_faults.h"
#include "store/store_dir.h"

namespace kxqm {

// Maps the file in a fixed order: open, lock if asked, measure, allocate, map. The descriptor
// outlives the call only with lock, when the mapping takes it over; each failure after the open
// goes through fail, which closes it.
std::unique_ptr<SharedMapping> SharedMapping::open(const StoreDir& dir, const char* name,
                                                   std::size_t size, bool lock, StoreStatus* status,
                                                   std::string* problem) {
  int fd = dir.open_file(name, true, status, problem);
  if (fd < 0) return nullptr;
  auto fail = [&](const char* what) {
    // Saved first, since close and the building of the text may change errno.
    const int error = errno;
    ::close(fd);
    *status = error == ENOSPC || error == EDQUOT ? StoreStatus::kNoSpace : StoreStatus::kFailed;
    *problem = dir.path() + "/" + name + ": cannot " + what + ": " + std::strerror(error);
    errno = error;
    return nullptr;
  };
  // Locked first: another opener must not find the file extended but not
  // yet set up.
  if (lock && flock(fd, LOCK_EX) != 0) return fail("lock it");
  struct stat st {};
  if (fstat(fd, &st) != 0) return fail("look at it");
  // Read before the allocation below, which extends the file and would hide that it was short.
  const bool was_short = static_cast<std::size_t>(st.st_size) < size;
  // Without fallocate support, only a short file is resized: ftruncate on a longer one would cut
  // off its end under those who have it mapped. If ftruncate fails, fail reports its errno, not
  // EOPNOTSUPP.
  if (fallocate(fd, 0, 0, static_cast<off_t>(size)) != 0) {
    if (errno != EOPNOTSUPP || (was_short && ftruncate(fd, static_cast<off_t>(size)) != 0))
      return fail("allocate it");
  }
  void* base = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (base == MAP_FAILED) return fail("map it");
  // The mapping outlasts its descriptor. The -1 makes the later unlock do nothing.
  if (!lock) {
    ::close(fd);
    fd = -1;
  }
  *status = StoreStatus::kOk;
  return std::unique_ptr<SharedMapping>(new SharedMapping(base, size, fd, was_short));
}

SharedMapping::SharedMapping(void* base, std::size_t size, int fd, bool was_short)
    : base_(base),
      size_(size),
      locked_fd_(fd),
      entry_(register_board_mapping(base, size)),
      was_short_(was_short) {}

SharedMapping::~SharedMapping() {
  unlock();
  const bool lost = unregister_board_mapping(entry_);
  // Kept as zeros throughout, no page of it the file's any more.
  if (lost && keep_if_lost_)
    mmap(base_, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
  else
    munmap(base_, size_);
}

bool SharedMapping::lost() const {
  return board_mapping_lost(entry_);
}

// May be called more than once: the first call sets the descriptor to -1, so the destructor's call
// after it finds nothing to let go.
void SharedMapping::unlock() {
  if (locked_fd_ < 0) return;
  flock(locked_fd_, LOCK_UN);
  ::close(locked_fd_);
  locked_fd_ = -1;
}

}  // namespace kxqm
