// ownership.h: who may own and write the directories and files on the way
// to a queue manager and inside it.
//
// Whoever may replace a directory on the way to a queue manager, or a file
// in its directory, can send its owner's programs to a store of their own
// choosing, or make them write where they themselves may not.  So every
// step and every file must belong to the user or to root, and no one else
// may write it.
//
// One exception lets a group share queue managers on purpose: a directory
// with the set-group-ID bit whose group the user is a member of may be
// writable by that group, and what lies in it may belong to the members of
// that group (as far as the system's user database says).  A group that
// holds only its owner (a private group) may write what it owns, too.
//
// The way checks of the engine (engine/entry_safety.h) and the store's
// opening of its own files (store/store_dir.h) both judge by these rules.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>

namespace kxqm {

// Whether a directory is a group's share: set-group-ID, writable by its
// group, and the calling process is in that group.
bool is_share(const struct stat& st);

// Why the step at path, as st describes it, may not be trusted: one clause
// saying what is wrong and how to mend it; "" when it may.  share_group is
// the group of the share it lies in, or null outside any.
std::string ownership_problem(const std::string& path, const struct stat& st,
                              const gid_t* share_group);

// The same for a file of a queue manager's directory, which must moreover
// be a regular file with no other name (no second hard link).
std::string file_problem(const std::string& path, const struct stat& st, const gid_t* share_group);

}  // namespace kxqm
