// sqlite/shared_file.h: a small file beside a store, mapped shared into every
// process that uses the store (the boards of wake_board.h and
// live_board.h).
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "store/store.h"

namespace kxqm {

class BoardMappingEntry;
class StoreDir;

class SharedMapping {
 public:
  // Maps size bytes of the file name in dir, creating it if needed (both
  // as store_dir.h allows: no link, one name, owned and writable as the
  // rules say), with all its blocks allocated now: a sparse page that a
  // full file system cannot supply would kill the process with SIGBUS on
  // its first touch.  For a file that is already whole this allocates
  // nothing; a file system without fallocate gets the file's size only.
  // With lock, the file stays open holding an exclusive flock, for the
  // caller to let go (unlock) once it has set the contents up.  Null with
  // *status (kNoSpace: the file system is full; kNotAuthorized: the file
  // may not be used) and *problem when the file cannot be made, allocated
  // or mapped.  The mapping is watched for the file being cut short
  // (board_faults.h).
  static std::unique_ptr<SharedMapping> open(const StoreDir& dir, const char* name,
                                             std::size_t size, bool lock, StoreStatus* status,
                                             std::string* problem);
  ~SharedMapping();
  SharedMapping(const SharedMapping&) = delete;
  SharedMapping& operator=(const SharedMapping&) = delete;

  void* base() const { return base_; }
  std::size_t size() const { return size_; }
  // Whether the file was shorter than the mapping when opened (new, or cut
  // short since it was set up): what was past its end is gone.
  bool was_short() const { return was_short_; }
  // Whether the file was cut short under the mapping, which now holds
  // zeros (board_faults.h).  Only an access finds that out.
  bool lost() const;
  // Lets go of the flock taken by open (the mapping keeps the file open,
  // so a close alone would not).
  void unlock();
  // Keeps the zeros of a lost mapping mapped for the life of the process:
  // for a thread that held a robust mutex in it, whose list of such
  // mutexes may still lead through it (board_faults.h).
  void keep_if_lost() { keep_if_lost_ = true; }

 private:
  SharedMapping(void* base, std::size_t size, int fd, bool was_short);
  void* base_;
  std::size_t size_;
  int locked_fd_;
  BoardMappingEntry* entry_;
  bool keep_if_lost_ = false;
  bool was_short_;
};

}  // namespace kxqm
