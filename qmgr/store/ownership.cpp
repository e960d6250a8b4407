// ownership.cpp: the ownership and permission rules of the way to a queue
// manager and of its files (see the header).
#include "store/ownership.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace kxqm {

namespace {

// Whether the calling process is in group gid.
bool caller_in_group(gid_t gid) {
  // Asked first because POSIX leaves open whether getgroups lists the effective group.
  if (getegid() == gid) return true;
  int n = getgroups(0, nullptr);
  if (n <= 0) return false;
  std::vector<gid_t> groups(static_cast<std::size_t>(n));
  // If this second call fails it returns -1, so the loop does not run and the answer is no.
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
  // An unknown uid gives 0 with found left null, so both tests are needed; either way the user
  // counts as no member.
  if (getpwuid_r(uid, &pw, buf.data(), buf.size(), &found) != 0 || found == nullptr) return false;
  if (pw.pw_gid == gid) return true;
  int count = 64;
  std::vector<gid_t> groups(static_cast<std::size_t>(count));
  // When 64 entries are too few, the call returns -1 and sets count to the number needed, which
  // sizes the one retry.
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
  // A second buffer, because pw.pw_name still points into buf and is compared with the names in
  // gbuf below.
  std::vector<char> gbuf(16384);
  group gr{};
  group* g = nullptr;
  if (getgrgid_r(gid, &gr, gbuf.data(), gbuf.size(), &g) != 0 || g == nullptr) return false;
  for (char** m = gr.gr_mem; m != nullptr && *m != nullptr; ++m)
    if (std::strcmp(*m, pw.pw_name) != 0) return false;
  return true;
}

std::string octal_mode(mode_t mode) {
  char text[8];
  // The mask drops the file type bits and leaves at most four octal digits: a directory of mode
  // 042775 gives "2775".
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

}  // namespace

bool is_share(const struct stat& st) {
  return S_ISDIR(st.st_mode) && (st.st_mode & S_ISGID) != 0 && (st.st_mode & S_IWGRP) != 0 &&
         caller_in_group(st.st_gid);
}

std::string ownership_problem(const std::string& path, const struct stat& st,
                              const gid_t* share_group) {
  const uid_t me = geteuid();
  const uid_t owner = st.st_uid;
  // The user database is asked only when the owner is neither the caller nor root, and only inside
  // a share.
  const bool owner_trusted =
      owner == me || owner == 0 || (share_group != nullptr && user_in_group(owner, *share_group));
  if (!owner_trusted)
    return "it belongs to user " + std::to_string(owner) +
           ", not to you or root, who alone may own the way to your queue managers";
  // Neither a share nor the sticky bit excuses this: a root-owned directory of mode 1777 passes
  // the owner test and is refused here.
  if ((st.st_mode & S_IWOTH) != 0)
    return "every user may write it (mode " + octal_mode(st.st_mode) + "); run 'chmod o-w " + path +
           "'";
  if ((st.st_mode & S_IWGRP) != 0) {
    // The private group is judged for the file's owner, not the caller. Outside a share, mode 0664
    // passes if the file's group is its owner's primary group and lists nobody else.
    const bool group_ok = is_share(st) || (share_group != nullptr && st.st_gid == *share_group) ||
                          private_group(owner, st.st_gid);
    if (!group_ok)
      return "its group " + std::to_string(st.st_gid) + " may write it (mode " +
             octal_mode(st.st_mode) + "); run 'chmod g-w " + path +
             "', or share it with that group as the guide describes";
  }
  return {};
}

std::string file_problem(const std::string& path, const struct stat& st, const gid_t* share_group) {
  // Only lstat, or fstatat told not to follow links, can report a link; with stat, st would
  // describe the target and this test would never match.
  if (S_ISLNK(st.st_mode))
    return "it is a symbolic link; nothing in a queue manager's directory may be one";
  if (!S_ISREG(st.st_mode)) return "it is not a regular file";
  // A count of 0, an open file whose name was removed, is refused as well.
  if (st.st_nlink != 1)
    return "it has " + std::to_string(st.st_nlink) +
           " names (hard links); a file of a queue manager must have one only";
  return ownership_problem(path, st, share_group);
}

}  // namespace kxqm
