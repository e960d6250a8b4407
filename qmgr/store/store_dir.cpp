// store_dir.cpp: opening a store's directory and its files without
// following links (see the header).
#include "store/store_dir.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "store/ownership.h"

namespace kxqm {

namespace {

// The path of the open directory fd with every link resolved, checked to
// lead to that very directory; "" when it cannot be had.
std::string resolved_path(int fd, const std::string& path) {
  // /proc/self/fd names the directory already held open, so links in the caller's path do not
  // matter there. realpath is the fallback when that link cannot be read or does not give an
  // absolute path.
  std::string resolved;
  char buf[PATH_MAX];
  const std::string proc = "/proc/self/fd/" + std::to_string(fd);
  ssize_t n = readlink(proc.c_str(), buf, sizeof buf - 1);
  if (n > 0 && buf[0] == '/') {
    // readlink does not end its result with a null byte, so the length has to come from n.
    resolved.assign(buf, static_cast<std::size_t>(n));
  } else if (char* real = realpath(path.c_str(), nullptr)) {
    resolved = real;
    std::free(real);
  }
  // Either source may give a path that no longer leads to fd, for example after a rename. Device
  // and inode must therefore both match, and lstat keeps a link at the last step from passing as
  // its target.
  struct stat by_fd {};
  struct stat by_path {};
  if (resolved.empty() || fstat(fd, &by_fd) != 0 || lstat(resolved.c_str(), &by_path) != 0 ||
      by_fd.st_dev != by_path.st_dev || by_fd.st_ino != by_path.st_ino)
    return {};
  return resolved;
}

// EACCES falls under kFailed here, so a caller that wants kNotAuthorized for it must test for it
// first, as open_existing does.
StoreStatus status_of_errno(int error) {
  switch (error) {
    case ENOENT:
      return StoreStatus::kNotFound;
    case ENOSPC:
    case EDQUOT:
      return StoreStatus::kNoSpace;
    default:
      return StoreStatus::kFailed;
  }
}

}  // namespace

bool StoreDir::open(const std::string& dir, StoreDir* out, StoreStatus* status,
                    std::string* problem) {
  // Everything is built up in d and moved to *out only at the end. An early return leaves *out as
  // it was, and d's destructor closes the descriptor.
  StoreDir d;
  d.path_ = dir;
  d.fd_ = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (d.fd_ < 0) {
    const int error = errno;
    struct stat st {};
    // With O_DIRECTORY and O_NOFOLLOW together, Linux reports a link as ENOTDIR, as it does a
    // plain file, so lstat tells the two apart. If lstat fails too, an earlier part of the path is
    // at fault and the status becomes kNotFound.
    if (error == ELOOP || (error == ENOTDIR && lstat(dir.c_str(), &st) == 0)) {
      *status = StoreStatus::kNotAuthorized;
      *problem = dir + ": " +
                 (S_ISLNK(st.st_mode) || error == ELOOP
                      ? "it is a symbolic link; a queue manager's directory may not be one"
                      : "it is not a directory");
    } else if (error == EACCES) {
      *status = StoreStatus::kNotAuthorized;
      *problem = dir + ": permission denied; the user running this needs to read and write it";
    } else {
      *status = error == ENOENT || error == ENOTDIR ? StoreStatus::kNotFound : StoreStatus::kFailed;
      *problem = dir + ": " + std::strerror(error);
    }
    return false;
  }
  struct stat st {};
  if (fstat(d.fd_, &st) != 0) {
    *status = StoreStatus::kFailed;
    *problem = dir + ": " + std::strerror(errno);
    return false;
  }
  d.in_share_ = is_share(st);
  d.share_group_ = st.st_gid;
  // Judged as the way checks judge it (engine/entry_safety.h): by the share
  // its parent, qmgrs/, may be.  The files in it are judged by its own.
  struct stat parent {};
  // Opening ".." from the descriptor gives the parent of the directory really opened, even when
  // dir passes through links. If this fails, the parent counts as no share and ownership_problem
  // gets a null group.
  const int parent_fd = openat(d.fd_, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const bool parent_seen = parent_fd >= 0 && fstat(parent_fd, &parent) == 0;
  if (parent_fd >= 0) ::close(parent_fd);
  const gid_t parent_group = parent.st_gid;
  const bool parent_share = parent_seen && is_share(parent);
  if (std::string why = ownership_problem(dir, st, parent_share ? &parent_group : nullptr);
      !why.empty()) {
    *status = StoreStatus::kNotAuthorized;
    *problem = dir + ": " + why;
    return false;
  }
  d.resolved_ = resolved_path(d.fd_, dir);
  if (d.resolved_.empty()) {
    *status = StoreStatus::kFailed;
    *problem = dir + ": its path cannot be resolved";
    return false;
  }
  *out = std::move(d);
  return true;
}

StoreDir::~StoreDir() {
  if (fd_ >= 0) ::close(fd_);
}

// The member initialisers have already set fd_ to -1, so the assignment finds no descriptor to
// close.
StoreDir::StoreDir(StoreDir&& other) noexcept {
  *this = std::move(other);
}

StoreDir& StoreDir::operator=(StoreDir&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    // The source is left with -1, so its destructor does not close the descriptor that now belongs
    // here.
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::move(other.path_);
    resolved_ = std::move(other.resolved_);
    in_share_ = other.in_share_;
    share_group_ = other.share_group_;
  }
  return *this;
}

// Passes the directory's own group, not its parent's, and null outside a share.
std::string StoreDir::judge(const char* name, const struct stat& st) const {
  return file_problem(path_ + "/" + name, st, in_share_ ? &share_group_ : nullptr);
}

StoreStatus StoreDir::check_file(const char* name, bool* exists, struct stat* st,
                                 std::string* problem) const {
  *exists = false;
  // A link is not followed: *st then describes the link itself, and that is what judge sees.
  if (fstatat(fd_, name, st, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return StoreStatus::kOk;
    *problem = path_ + "/" + name + ": " + std::strerror(errno);
    return errno == EACCES ? StoreStatus::kNotAuthorized : StoreStatus::kFailed;
  }
  *exists = true;
  if (std::string why = judge(name, *st); !why.empty()) {
    *problem = path_ + "/" + name + ": " + why;
    return StoreStatus::kNotAuthorized;
  }
  return StoreStatus::kOk;
}

int StoreDir::open_existing(const char* name, int flags, StoreStatus* status,
                            std::string* problem) const {
  // O_NONBLOCK: a FIFO put in the place of a file must not hold the open.
  int fd = openat(fd_, name, flags | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    const int error = errno;
    *status =
        error == ELOOP || error == EACCES ? StoreStatus::kNotAuthorized : status_of_errno(error);
    *problem = path_ + "/" + name + ": " +
               (error == ELOOP ? "it is a symbolic link; nothing in a queue manager's directory "
                                 "may be one"
                               : std::strerror(error));
    // Building the message may change errno, so the saved value is put back for the caller.
    errno = error;
    return -1;
  }
  struct stat st {};
  // The check uses the open descriptor, so the file judged is the very one returned, even if the
  // name is switched meanwhile. A failed fstat is refused in the same way.
  std::string why = fstat(fd, &st) != 0 ? std::strerror(errno) : judge(name, st);
  if (!why.empty()) {
    ::close(fd);
    *status = StoreStatus::kNotAuthorized;
    *problem = path_ + "/" + name + ": " + why;
    // A refusal by judge has no system error of its own, so errno is given one.
    errno = EPERM;
    return -1;
  }
  // Back to blocking reads and writes.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

// Tries an exclusive create first. Only EEXIST goes on to open_existing, which judges the file
// already there; a file made here is returned without that check.
int StoreDir::open_file(const char* name, bool create, StoreStatus* status,
                        std::string* problem) const {
  if (create) {
    // O_EXCL never follows a link either.
    int fd = openat(fd_, name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
    if (fd >= 0) {
      // The mode is set again past the umask, which would take a share's
      // group its rights.
      if (in_share_) fchmod(fd, 0660);
      return fd;
    }
    if (errno != EEXIST) {
      const int error = errno;
      *status = status_of_errno(error);
      *problem = path_ + "/" + name + ": " + std::strerror(error);
      errno = error;
      return -1;
    }
  }
  return open_existing(name, O_RDWR, status, problem);
}

int StoreDir::open_to_read(const char* name, StoreStatus* status, std::string* problem) const {
  return open_existing(name, O_RDONLY, status, problem);
}

}  // namespace kxqm
