// store_dir.h: the directory of an embedded store and the files in it,
// opened without following links and judged by the rules of ownership.h.
//
// The processes of every member of a group share map the store's boards
// and write its database.  A member who could swap one of those files for
// a link, or for a second name of a file of someone else, would make the
// next program of another member extend and overwrite a file that member
// could not write themselves.  So the queue manager's directory is opened
// once, refusing a link at its last step (KXQM_HOME and qmgrs/ above it may
// be links), and every file is opened or looked at relative to it without
// following links: each must be a regular file with one name, owned and
// writable as the rules allow.  What fails is refused with a problem that
// names the file and says what is wrong.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>

#include "store/store.h"

namespace kxqm {

class StoreDir {
 public:
  // Opens the directory dir.  False with *status (kNotFound when there is
  // none, kNotAuthorized when it may not be used, kFailed otherwise) and
  // *problem ("PATH: what is wrong").
  static bool open(const std::string& dir, StoreDir* out, StoreStatus* status,
                   std::string* problem);
  StoreDir() = default;
  ~StoreDir();
  StoreDir(StoreDir&& other) noexcept;
  StoreDir& operator=(StoreDir&& other) noexcept;
  StoreDir(const StoreDir&) = delete;
  StoreDir& operator=(const StoreDir&) = delete;

  const std::string& path() const { return path_; }
  // The directory's path with no link left in it, for a library that opens
  // its files by name and refuses links on the way (SQLite).
  const std::string& resolved() const { return resolved_; }

  // Looks at the file name of the directory without opening it: kOk with
  // *exists false when there is none, kOk with *st filled in when it may be
  // used, kNotAuthorized with *problem when not.
  StoreStatus check_file(const char* name, bool* exists, struct stat* st,
                         std::string* problem) const;
  // Opens the file name for reading and writing, creating it (0600, or
  // 0660 in a group's share) when create is set and it does not exist.
  // The descriptor, or -1 with *status (kNotFound, kNotAuthorized with
  // *problem, kNoSpace, kFailed) and errno.
  int open_file(const char* name, bool create, StoreStatus* status, std::string* problem) const;
  // Opens the file name for reading only; as open_file otherwise.
  int open_to_read(const char* name, StoreStatus* status, std::string* problem) const;

 private:
  int open_existing(const char* name, int flags, StoreStatus* status, std::string* problem) const;
  // Judges an open file (or one looked at): "" when it may be used.
  std::string judge(const char* name, const struct stat& st) const;

  int fd_ = -1;
  std::string path_;
  std::string resolved_;
  bool in_share_ = false;
  gid_t share_group_ = 0;
};

}  // namespace kxqm
