// shared_file.cpp: mapping the shared files of a store (see the header).
#include "store/shared_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace kxqm {

namespace {

// Opens the file, creating it private to the user, or to the group when
// its directory is a group's share (set-group-ID and group-writable): every
// member's processes map the boards of a shared queue manager.  The mode is
// set again past the umask, which would take the group's rights away.
int open_board(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return errno == EEXIST ? ::open(path.c_str(), O_RDWR | O_CLOEXEC) : -1;
  const std::string dir = path.substr(0, path.find_last_of('/') + 1) + ".";
  struct stat st {};
  if (stat(dir.c_str(), &st) == 0 && (st.st_mode & S_ISGID) != 0 && (st.st_mode & S_IWGRP) != 0)
    fchmod(fd, 0660);
  return fd;
}

}  // namespace

void* map_shared_file(const std::string& path, std::size_t size, int* locked_fd) {
  int fd = open_board(path);
  if (fd < 0) return nullptr;
  auto fail = [fd] {
    int error = errno;
    ::close(fd);
    errno = error;
    return nullptr;
  };
  if (fallocate(fd, 0, 0, static_cast<off_t>(size)) != 0) {
    struct stat st {};
    if (errno != EOPNOTSUPP ||
        (fstat(fd, &st) == 0 && static_cast<std::size_t>(st.st_size) < size &&
         ftruncate(fd, static_cast<off_t>(size)) != 0))
      return fail();
  }
  if (locked_fd != nullptr && flock(fd, LOCK_EX) != 0) return fail();
  void* base = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (base == MAP_FAILED) return fail();
  if (locked_fd != nullptr)
    *locked_fd = fd;
  else
    ::close(fd);
  return base;
}

}  // namespace kxqm
