// entry_safety.cpp: the ownership and permission checks of the way to a
// queue manager (see the header).
#include "engine/entry_safety.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "store/ownership.h"

namespace kxqm {

namespace {

// How a step of the way is looked at: a directory or file reached through
// links (KXQM_HOME and qmgrs/ may be links to another disk), or the queue
// manager's own directory or a file in it, which must not be links.
enum class Step { kThroughLinks, kDirectory, kFile };

struct Way {
  std::string path;
  Step step;
};

// Checks one step; share_group is the group of the share it lies in, if any.
EntryProblem check_step(const Way& way, const gid_t* share_group, struct stat* st, bool* exists) {
  const std::string& path = way.path;
  *exists = false;
  const int rc = way.step == Step::kThroughLinks ? stat(path.c_str(), st) : lstat(path.c_str(), st);
  if (rc != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return {};
    // Looking at a path is denied by a directory above it that may not be
    // searched: name that one.
    if (errno == EACCES)
      return {EntryProblem::Kind::kNoAccess, path.substr(0, path.find_last_of('/')),
              "permission denied: the user running this may not look into it"};
    return {EntryProblem::Kind::kNoAccess, path, std::strerror(errno)};
  }
  *exists = true;
  std::string why;
  if (way.step == Step::kFile)
    why = file_problem(path, *st, share_group);
  else if (way.step == Step::kDirectory && S_ISLNK(st->st_mode))
    why = "it is a symbolic link; a queue manager's directory may not be one";
  else
    why = ownership_problem(path, *st, share_group);
  if (!why.empty()) return {EntryProblem::Kind::kUnsafe, path, why};
  return {};
}

// Checks the steps in order; each directory that is a share passes its
// group on to the steps below it.
EntryProblem check_steps(const std::vector<Way>& steps) {
  gid_t share = 0;
  bool in_share = false;
  for (const Way& way : steps) {
    struct stat st {};
    bool exists = false;
    EntryProblem p = check_step(way, in_share ? &share : nullptr, &st, &exists);
    if (p || !exists) return p;
    if (is_share(st)) {
      share = st.st_gid;
      in_share = true;
    } else if (S_ISDIR(st.st_mode)) {
      in_share = false;
    }
  }
  return {};
}

}  // namespace

EntryProblem check_home(const std::string& home) {
  return check_steps({{home, Step::kThroughLinks}, {home + "/qmgrs", Step::kThroughLinks}});
}

EntryProblem check_qmgr_dir(const std::string& home, const std::string& qmgr_dir) {
  return check_steps({{home, Step::kThroughLinks},
                      {home + "/qmgrs", Step::kThroughLinks},
                      {qmgr_dir, Step::kDirectory}});
}

EntryProblem check_qmgr_entry(const std::string& home, const std::string& qmgr_dir) {
  EntryProblem p = check_steps({{home, Step::kThroughLinks},
                                {home + "/qmgrs", Step::kThroughLinks},
                                {qmgr_dir, Step::kDirectory},
                                {qmgr_dir + "/postgresql", Step::kFile}});
  if (p) return p;
  // An embedded store is read and written in place, its log beside it.
  // The store judges its files itself when it opens them (store_dir.h);
  // what is no regular file is left to it.
  const std::string store = qmgr_dir + "/store.db";
  struct stat st {};
  if (lstat(store.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    for (const std::string& path : {qmgr_dir, store}) {
      if (faccessat(AT_FDCWD, path.c_str(), R_OK | W_OK, AT_EACCESS) != 0 && errno == EACCES)
        return {EntryProblem::Kind::kNoAccess, path,
                "permission denied; the user running this needs to read and write it"};
    }
  }
  return {};
}

unsigned directory_mode_in(const std::string& dir) {
  struct stat st {};
  return stat(dir.c_str(), &st) == 0 && is_share(st) ? 02770 : 0700;
}

unsigned file_mode_in(const std::string& dir) {
  struct stat st {};
  return stat(dir.c_str(), &st) == 0 && is_share(st) ? 0660 : 0600;
}

}  // namespace kxqm
