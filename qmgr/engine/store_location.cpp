// store_location.cpp: reading and writing queue manager entries.
#include "engine/store_location.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sstream>

#include "store/store_dir.h"

namespace kxqm {

namespace {

constexpr std::size_t kMaxEntrySize = 8192;

constexpr const char* kServerEntryName = "postgresql";

bool exists(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

}  // namespace

std::string server_entry_path(const std::string& qmgr_dir) {
  return qmgr_dir + "/" + kServerEntryName;
}

bool read_store_location(const std::string& qmgr_dir, StoreLocation* out) {
  *out = {};
  // Whatever stands there, a link too: the store refuses what it may not use.
  if (exists(qmgr_dir + "/store.db")) {
    out->kind = StoreLocation::Kind::kEmbedded;
    out->dir = qmgr_dir;
    return true;
  }
  if (!exists(server_entry_path(qmgr_dir))) return true;
  StoreDir dir;
  StoreStatus status;
  std::string problem;
  if (!StoreDir::open(qmgr_dir, &dir, &status, &problem)) return false;
  int fd = dir.open_to_read(kServerEntryName, &status, &problem);
  if (fd < 0) return false;
  std::string text;
  char buf[1024];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) break;
    text.append(buf, static_cast<std::size_t>(n));
    if (text.size() > kMaxEntrySize) break;
  }
  ::close(fd);
  if (text.size() > kMaxEntrySize) return false;
  // Two lines, "url URL" and "schema NAME"; anything else spoils it.
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    auto space = line.find(' ');
    if (space == std::string::npos) return false;
    std::string key = line.substr(0, space);
    std::string value = line.substr(space + 1);
    if (key == "url") {
      out->url = value;
    } else if (key == "schema") {
      out->schema = value;
    } else {
      return false;
    }
  }
  // An entry edited by hand is checked as strictly as one kxqm wrote.
  if (!url_problem(out->url).empty() || !schema_problem(out->schema).empty()) return false;
  out->kind = StoreLocation::Kind::kPostgresql;
  return true;
}

bool write_server_entry(const std::string& qmgr_dir, const StoreLocation& location) {
  const std::string path = server_entry_path(qmgr_dir);
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  std::string text = "url " + location.url + "\nschema " + location.schema + "\n";
  bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ok = fsync(fd) == 0 && ok;
  ok = ::close(fd) == 0 && ok;
  return ok;
}

}  // namespace kxqm
