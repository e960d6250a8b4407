// process_identity.cpp: process identity from /proc, program and user names.
#include "engine/process_identity.h"

#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>
#include <vector>

namespace kxqm {

namespace {

// Start time (field 22 of /proc/<pid>/stat), or -1 if unreadable, and the
// state letter (field 3).  The command name in field 2 may hold blanks and
// parentheses, so fields are counted from the last ')'.
std::int64_t start_ticks_of(long pid, char* state = nullptr) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!in || !std::getline(in, line)) return -1;
  auto close = line.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream rest(line.substr(close + 1));
  std::string field;
  // Fields 3 to 22 follow the command name.
  for (int i = 3; i <= 22; ++i) {
    if (!(rest >> field)) return -1;
    if (i == 3 && state != nullptr) *state = field.empty() ? '?' : field[0];
  }
  char* end = nullptr;
  long long v = std::strtoll(field.c_str(), &end, 10);
  return (end && *end == '\0') ? v : -1;
}

std::string read_boot_id() {
  std::ifstream in("/proc/sys/kernel/random/boot_id");
  std::string id;
  std::getline(in, id);
  return id;
}

std::string read_host_name() {
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

}  // namespace

const ProcessIdentity& current_process() {
  // Not cached: a forked child is another process.
  thread_local ProcessIdentity identity;
  long pid = static_cast<long>(getpid());
  if (identity.pid != pid) {
    static const std::string boot = read_boot_id();
    static const std::string host = read_host_name();
    identity = ProcessIdentity{pid, start_ticks_of(pid), boot, host};
  }
  return identity;
}

bool process_alive(const ProcessIdentity& p) {
  const ProcessIdentity& me = current_process();
  // Processes of other machines cannot be judged from here.
  if (p.host != me.host) return true;
  if (!p.boot_id.empty() && !me.boot_id.empty() && p.boot_id != me.boot_id) return false;
  // A number no process of this machine can have (a damaged record).
  if (p.pid <= 0 || p.pid > std::numeric_limits<pid_t>::max()) return false;
  if (kill(static_cast<pid_t>(p.pid), 0) != 0 && errno == ESRCH) return false;
  char state = '?';
  std::int64_t ticks = start_ticks_of(static_cast<long>(p.pid), &state);
  if (ticks < 0) return true;                      // cannot tell: assume it runs
  if (state == 'Z' || state == 'X') return false;  // ended, not yet reaped
  return ticks == p.start_ticks;
}

const std::string& program_name() {
  static const std::string name = [] {
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return std::string("unknown");
    std::string path(buf, static_cast<std::size_t>(n));
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
  }();
  return name;
}

const std::string& user_name() {
  static const std::string name = [] {
    passwd pw{};
    passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (getpwuid_r(geteuid(), &pw, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        pw.pw_name != nullptr)
      return std::string(pw.pw_name);
    return std::to_string(geteuid());
  }();
  return name;
}

}  // namespace kxqm
