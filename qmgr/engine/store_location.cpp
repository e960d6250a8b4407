// store_location.cpp: reading and writing queue manager entries.
#include "engine/store_location.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "store/pg_store.h"
#include "store/pg_url.h"
#include "store/sqlite_store.h"

namespace kxqm {

namespace {

constexpr std::size_t kMaxEntrySize = 8192;

bool exists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}

}  // namespace

std::string server_entry_path(const std::string& qmgr_dir) {
  return qmgr_dir + "/postgresql";
}

bool read_store_location(const std::string& qmgr_dir, StoreLocation* out) {
  *out = {};
  if (exists(qmgr_dir + "/store.db")) {
    out->kind = StoreLocation::Kind::kSqlite;
    return true;
  }
  const std::string entry = server_entry_path(qmgr_dir);
  if (!exists(entry)) return true;
  // Two lines, "url URL" and "schema NAME"; anything else spoils it.
  std::ifstream in(entry, std::ios::binary);
  std::string line;
  std::size_t total = 0;
  while (std::getline(in, line)) {
    total += line.size() + 1;
    if (total > kMaxEntrySize) return false;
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
  if (!pg::url_problem(out->url).empty() || !pg::schema_problem(out->schema).empty()) return false;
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

std::unique_ptr<Store> open_store(const std::string& qmgr_dir, const StoreLocation& location,
                                  StoreStatus* status) {
  switch (location.kind) {
    case StoreLocation::Kind::kSqlite:
      return SqliteStore::open(qmgr_dir, status);
    case StoreLocation::Kind::kPostgresql:
      *status = StoreStatus::kOk;
      return PgStore::open(location.url, location.schema);
    case StoreLocation::Kind::kNone:
      break;
  }
  *status = StoreStatus::kNotFound;
  return nullptr;
}

}  // namespace kxqm
