// entry_safety.cpp: the ownership and permission checks of the way to a
// queue manager (see the header).
#include "engine/entry_safety.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace kxqm {

namespace {

// Whether the calling process is in group gid.
bool caller_in_group(gid_t gid) {
  if (getegid() == gid) return true;
  int n = getgroups(0, nullptr);
  if (n <= 0) return false;
  std::vector<gid_t> groups(static_cast<std::size_t>(n));
  n = getgroups(n, groups.data());
  for (int i = 0; i < n; ++i)
    if (groups[static_cast<std::size_t>(i)] == gid) return true;
  return false;
}

// Whether the user database says uid is a member of gid.
bool user_in_group(uid_t uid, gid_t gid) {
  std::vector<char> buf(16384);
  passwd pw{};
  passwd* found = nullptr;
  if (getpwuid_r(uid, &pw, buf.data(), buf.size(), &found) != 0 || found == nullptr) return false;
  if (pw.pw_gid == gid) return true;
  int count = 64;
  std::vector<gid_t> groups(static_cast<std::size_t>(count));
  if (getgrouplist(pw.pw_name, pw.pw_gid, groups.data(), &count) < 0) {
    groups.resize(static_cast<std::size_t>(count));
    if (getgrouplist(pw.pw_name, pw.pw_gid, groups.data(), &count) < 0) return false;
  }
  for (int i = 0; i < count; ++i)
    if (groups[static_cast<std::size_t>(i)] == gid) return true;
  return false;
}

// Whether gid is the private group of uid: its primary group, listing no
// other members.
bool private_group(uid_t uid, gid_t gid) {
  std::vector<char> buf(16384);
  passwd pw{};
  passwd* user = nullptr;
  if (getpwuid_r(uid, &pw, buf.data(), buf.size(), &user) != 0 || user == nullptr ||
      pw.pw_gid != gid)
    return false;
  std::vector<char> gbuf(16384);
  group gr{};
  group* g = nullptr;
  if (getgrgid_r(gid, &gr, gbuf.data(), gbuf.size(), &g) != 0 || g == nullptr) return false;
  for (char** m = gr.gr_mem; m != nullptr && *m != nullptr; ++m)
    if (std::strcmp(*m, pw.pw_name) != 0) return false;
  return true;
}

// A directory a group shares on purpose: set-group-ID, writable by its
// group, and the caller is a member.
bool is_share(const struct stat& st) {
  return S_ISDIR(st.st_mode) && (st.st_mode & S_ISGID) != 0 && (st.st_mode & S_IWGRP) != 0 &&
         caller_in_group(st.st_gid);
}

std::string octal_mode(mode_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

// Checks one step; share_group is the group of the share it lies in, if any.
EntryProblem check_step(const std::string& path, const gid_t* share_group, struct stat* st,
                        bool* exists) {
  *exists = false;
  if (stat(path.c_str(), st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return {};
    // Looking at a path is denied by a directory above it that may not be
    // searched: name that one.
    if (errno == EACCES)
      return {EntryProblem::Kind::kNoAccess, path.substr(0, path.find_last_of('/')),
              "permission denied: the user running this may not look into it"};
    return {EntryProblem::Kind::kNoAccess, path, std::strerror(errno)};
  }
  *exists = true;
  const uid_t me = geteuid();
  const uid_t owner = st->st_uid;
  const bool owner_trusted =
      owner == me || owner == 0 || (share_group != nullptr && user_in_group(owner, *share_group));
  if (!owner_trusted)
    return {EntryProblem::Kind::kUnsafe, path,
            "it belongs to user " + std::to_string(owner) +
                ", not to you or root, who alone may own the way to your queue managers"};
  if ((st->st_mode & S_IWOTH) != 0)
    return {EntryProblem::Kind::kUnsafe, path,
            "every user may write it (mode " + octal_mode(st->st_mode) + "); run 'chmod o-w " +
                path + "'"};
  if ((st->st_mode & S_IWGRP) != 0) {
    const bool group_ok = is_share(*st) || (share_group != nullptr && st->st_gid == *share_group) ||
                          private_group(owner, st->st_gid);
    if (!group_ok)
      return {EntryProblem::Kind::kUnsafe, path,
              "its group " + std::to_string(st->st_gid) + " may write it (mode " +
                  octal_mode(st->st_mode) + "); run 'chmod g-w " + path +
                  "', or share it with that group as the guide describes"};
  }
  return {};
}

// Checks the steps in order; each directory that is a share passes its
// group on to the steps below it.
EntryProblem check_steps(const std::vector<std::string>& steps) {
  gid_t share = 0;
  bool in_share = false;
  for (const std::string& path : steps) {
    struct stat st {};
    bool exists = false;
    EntryProblem p = check_step(path, in_share ? &share : nullptr, &st, &exists);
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
  return check_steps({home, home + "/qmgrs"});
}

EntryProblem check_qmgr_entry(const std::string& home, const std::string& qmgr_dir) {
  EntryProblem p = check_steps({home, home + "/qmgrs", qmgr_dir, qmgr_dir + "/postgresql"});
  if (p) return p;
  // An embedded store is read and written in place, its log beside it.
  const std::string store = qmgr_dir + "/store.db";
  if (access(store.c_str(), F_OK) == 0) {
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
