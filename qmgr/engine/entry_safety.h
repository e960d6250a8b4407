// entry_safety.h: whether the way to a queue manager may be trusted.
//
// Whoever may replace a directory on the way to a queue manager, or its
// "postgresql" pointer file, can send its owner's programs to a store of
// their own choosing.  So, as the tools of a login do for a private
// directory, every step is checked before it is used: KXQM_HOME, its
// qmgrs/ directory, the queue manager's directory and the pointer file
// must each belong to the user or to root, and no one else may write them,
// by the rules of store/ownership.h (which let a group share on purpose).
// KXQM_HOME and qmgrs/ may be symbolic links (to another disk, say); the
// queue manager's directory and the pointer file may not.  The store's own
// files are judged by the store as it opens them (store/store_dir.h).
//
// A step that the user may not even look at is reported as such, apart
// from one that does not exist.
#pragma once

#include <string>

namespace kxqm {

struct EntryProblem {
  enum class Kind {
    kNone,
    kNoAccess,  // permission denied on path
    kUnsafe,    // path belongs to, or may be written by, someone else
  };
  Kind kind = Kind::kNone;
  std::string path;
  std::string why;  // one clause: what is wrong and how to mend it
  explicit operator bool() const { return kind != Kind::kNone; }
};

// Checks KXQM_HOME (home) and its qmgrs/ directory.
EntryProblem check_home(const std::string& home);
// Checks home, qmgrs/ and the queue manager's directory, not what is in it.
EntryProblem check_qmgr_dir(const std::string& home, const std::string& qmgr_dir);
// Checks home, qmgrs/, the queue manager's directory and its pointer file
// (those that exist).
EntryProblem check_qmgr_entry(const std::string& home, const std::string& qmgr_dir);

// The mode for a new directory or file in dir: private (0700, 0600) unless
// dir is a group's share (see above), where the group may use it too
// (02770, 0660).
unsigned directory_mode_in(const std::string& dir);
unsigned file_mode_in(const std::string& dir);

}  // namespace kxqm
