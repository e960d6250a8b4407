// shared_file.h: a small file beside a store, mapped shared into every
// process that uses the store (the boards of wake_board.h and
// live_board.h).
#pragma once

#include <cstddef>
#include <string>

namespace kxqm {

// Maps size bytes of the file at path, creating it if needed, with all its
// blocks allocated now: a sparse page that a full file system cannot
// supply would kill the process with SIGBUS on its first touch.  For a file
// that is already whole this allocates nothing; a file system without
// fallocate gets the file's size only.  With lock, the file descriptor
// stays open and is returned in *fd, holding an exclusive flock on the
// file, for the caller to unlock (the mapping keeps the file open, so a
// close alone does not) and close once it has set the contents up.  Returns
// null if the file cannot be made, allocated or mapped, with errno telling
// why (ENOSPC: the file system is full).
void* map_shared_file(const std::string& path, std::size_t size, int* fd = nullptr);

}  // namespace kxqm
