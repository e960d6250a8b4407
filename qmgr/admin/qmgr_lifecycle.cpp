// qmgr_lifecycle.cpp: creating, attaching, detaching and deleting queue
// managers, the default queue manager, and opening one for administration.
//
// A queue manager's directory under KXQM_HOME/qmgrs is always built aside
// and moved into place in one step, so that nobody ever connects to a
// half-made queue manager; a schema made on a server for a queue manager
// that could not be completed is dropped again.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>

#include "admin/admin.h"
#include "admin/admin_text.h"
#include "engine/defaults.h"
#include "engine/entry_safety.h"
#include "engine/names.h"
#include "engine/process_identity.h"
#include "engine/store_location.h"
#include "store/open_store.h"

namespace kxqm::admin {

namespace {

// Makes a directory and its parents, private to the user.
bool make_dirs(const std::string& path) {
  std::string partial;
  std::size_t pos = 0;
  while (pos != std::string::npos) {
    pos = path.find('/', pos + 1);
    partial = path.substr(0, pos);
    if (partial.empty()) continue;
    if (mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Removes what the directory open as fd holds, without following a link:
// links go as links.  Whether all of it went.
bool remove_contents(int fd) {
  DIR* d = fdopendir(fd);
  if (d == nullptr) {
    ::close(fd);
    return false;
  }
  bool ok = true;
  while (dirent* e = readdir(d)) {
    std::string n = e->d_name;
    if (n == "." || n == "..") continue;
    if (unlinkat(dirfd(d), n.c_str(), 0) == 0) continue;
    // A directory where a file should be (a damaged queue manager).
    int sub = openat(dirfd(d), n.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (sub < 0 || !remove_contents(sub) || unlinkat(dirfd(d), n.c_str(), AT_REMOVEDIR) != 0)
      ok = false;
  }
  closedir(d);
  return ok;
}

// Removes a queue manager directory: its files, then itself.  A link in
// its place is not followed (it would lead to someone else's files).
bool remove_dir(const std::string& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT;
  const bool ok = remove_contents(fd);
  return rmdir(dir.c_str()) == 0 && ok;
}

bool exists(const std::string& path) {
  return access(path.c_str(), F_OK) == 0;
}

// A way to a queue manager that may not be used, as kxqm says it.
Result entry_refusal(const std::string& name, const EntryProblem& p) {
  if (p.kind == EntryProblem::Kind::kNoAccess)
    return Result::failure("cannot use queue manager " + quoted(name) + ": " + p.path + ": " +
                           p.why);
  return Result::failure("refusing queue manager " + quoted(name) + ": " + p.path + ": " + p.why);
}

Result bad_name(const std::string& name) {
  return Result::failure("invalid queue manager name " + quoted(name) + "; " + name_rules());
}

// The location of a place on a server.
StoreLocation server_location(const StorePlace& place) {
  return postgresql_location(place.url, place.schema);
}

// Checks a server place and fills in the default schema; "" when usable.
std::string check_place(const std::string& name, StorePlace* place) {
  if (place->schema.empty()) place->schema = default_schema(name);
  return location_problem(server_location(*place));
}

// The home directory and the directory in it that the entry of a queue
// manager new to this machine goes in, once the home may hold one.
Result new_entry_dir(const std::string& name, std::string* home, std::string* dir) {
  *home = kxqm_home();
  if (EntryProblem p = check_home(*home)) return entry_refusal(name, p);
  *dir = qmgr_path(*home, name);
  return Result::success();
}

// A fresh directory beside the queue managers' to build one in.
Result make_temp_dir(const std::string& home, const std::string& name, std::string* temp) {
  if (!make_dirs(home + "/qmgrs"))
    return Result::failure("cannot create directory " + home + "/qmgrs: " + std::strerror(errno));
  *temp = home + "/qmgrs/.new-" + encode_qmgr_dir(name) + "-" + std::to_string(getpid());
  remove_dir(*temp);
  // Private to the user, unless qmgrs/ is a group's share; the mode is set
  // again past the umask, which would take the group's rights away.
  const unsigned mode = directory_mode_in(home + "/qmgrs");
  if (mkdir(temp->c_str(), mode) != 0 || chmod(temp->c_str(), mode) != 0)
    return Result::failure("cannot create directory " + *temp + ": " + std::strerror(errno));
  return Result::success();
}

// Moves a directory built aside into its place.
Result move_into_place(const std::string& temp, const std::string& final_dir,
                       const std::string& name) {
  if (rename(temp.c_str(), final_dir.c_str()) != 0) {
    int err = errno;
    remove_dir(temp);
    if (err == EEXIST || err == ENOTEMPTY)
      return Result::failure("queue manager " + quoted(name) + " already exists");
    return Result::failure("cannot create queue manager " + quoted(name) + ": " +
                           std::strerror(err));
  }
  return Result::success();
}

// The system queues every queue manager starts with.
StoreStatus define_system_queues(Store& store) {
  StoreStatus s;
  std::unique_ptr<StoreSession> session = store.open_session(&s);
  if (!session) return s;
  for (auto q : {kDeadLetterQueue, kCommandQueue, kQmgrEventQueue, kPerfmEventQueue,
                 kChannelEventQueue, kDefaultInitiationQueue}) {
    QueueDefinition def = default_local_queue(q);
    if (s == StoreStatus::kOk) s = session->create_queue(&def);
  }
  QueueDefinition model = default_model_queue(kDefaultModelQueue);
  if (s == StoreStatus::kOk) s = session->create_queue(&model);
  return s;
}

// An embedded store that its file system has no room for.
std::string no_space_under(const std::string& dir) {
  return "no space left on the device holding " + dir + "; free some space there and try again";
}

std::string server_failure(StoreStatus s, const std::string& detail) {
  if (s == StoreStatus::kConnectionBroken && !detail.empty())
    return "cannot reach the database: " + detail;
  return detail.empty() ? status_text(s) : detail;
}

Result create_on_server(const std::string& name, const QmgrDefinition& qmgr,
                        const StorePlace& place, const std::string& temp) {
  const StoreLocation location = server_location(place);
  std::string error;
  StoreStatus s = create_store(location, qmgr, &error);
  if (s == StoreStatus::kAlreadyExists)
    return Result::failure("schema " + place.schema +
                           " already exists in that database; if it holds the queue manager, make "
                           "it known here with 'kxqm attach " +
                           name + " --url URL', else choose another with --schema");
  if (s != StoreStatus::kOk)
    return Result::failure("cannot create queue manager " + quoted(name) + ": " +
                           server_failure(s, error));
  std::unique_ptr<Store> store = open_store(location, &s);
  s = define_system_queues(*store);
  if (s == StoreStatus::kOk && !write_server_entry(temp, location)) s = StoreStatus::kFailed;
  if (s != StoreStatus::kOk) {
    drop_store(location, &error);
    return Result::failure("cannot create queue manager " + quoted(name) + ": " +
                           server_failure(s, store->last_error()));
  }
  return Result::success();
}

}  // namespace

Result list_qmgrs(std::vector<std::string>* out) {
  out->clear();
  const std::string home = kxqm_home();
  if (EntryProblem p = check_home(home); p.kind == EntryProblem::Kind::kNoAccess)
    return Result::failure("cannot list the queue managers: " + p.path + ": " + p.why);
  const std::string dir = home + "/qmgrs";
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) {
    // A home that holds no queue manager yet has none to list.
    if (errno == ENOENT) return Result::success();
    if (errno == EACCES)
      return Result::failure("cannot list the queue managers: " + dir +
                             ": permission denied: the user running this may not read it");
    return Result::failure("cannot list the queue managers: " + dir + ": " + std::strerror(errno));
  }
  while (dirent* e = readdir(d)) {
    std::string name;
    if (e->d_name[0] == '.') continue;
    std::string qm = dir + "/" + e->d_name;
    if (decode_qmgr_dir(e->d_name, &name) && valid_object_name(name) &&
        (exists(qm + "/store.db") || exists(server_entry_path(qm))))
      out->push_back(name);
  }
  closedir(d);
  std::sort(out->begin(), out->end());
  return Result::success();
}

Result create_qmgr(const std::string& name, const std::string& description,
                   const StorePlace& where) {
  if (!valid_object_name(name)) return bad_name(name);
  if (description.size() > 64)
    return Result::failure("the description is longer than 64 characters");
  StorePlace place = where;
  const bool on_server = !place.url.empty() || !place.schema.empty();
  if (on_server) {
    if (std::string problem = check_place(name, &place); !problem.empty())
      return Result::failure(problem);
  }
  std::string home, final_dir;
  if (Result r = new_entry_dir(name, &home, &final_dir); !r.ok) return r;
  if (exists(final_dir))
    return Result::failure("queue manager " + quoted(name) + " already exists");
  std::string temp;
  if (Result r = make_temp_dir(home, name, &temp); !r.ok) return r;
  QmgrDefinition qmgr = kxqm::default_qmgr(name);
  qmgr.set_text(QmgrText::kDescription, description);
  if (on_server) {
    Result r = create_on_server(name, qmgr, place, temp);
    if (!r.ok) {
      remove_dir(temp);
      return r;
    }
    r = move_into_place(temp, final_dir, name);
    std::string ignored;
    if (!r.ok) drop_store(server_location(place), &ignored);
    return r;
  }
  // The store's files are the user's alone (or the share's group's), not
  // readable by everyone as SQLite would make them; its log files take
  // the database file's mode.
  for (const char* file : {"/store.db", "/wake"}) {
    int fd = ::open((temp + file).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      fchmod(fd, file_mode_in(temp));
      ::close(fd);
    }
  }
  const StoreLocation embedded = embedded_location(temp);
  std::string ignored;
  StoreStatus s = create_store(embedded, qmgr, &ignored);
  if (s == StoreStatus::kOk) {
    auto store = open_store(embedded, &s);
    if (store) s = define_system_queues(*store);
  }
  if (s != StoreStatus::kOk) {
    remove_dir(temp);
    return Result::failure("cannot create queue manager " + quoted(name) + ": " + status_text(s));
  }
  return move_into_place(temp, final_dir, name);
}

Result attach_qmgr(const std::string& name, const StorePlace& where) {
  if (!valid_object_name(name)) return bad_name(name);
  StorePlace place = where;
  if (std::string problem = check_place(name, &place); !problem.empty())
    return Result::failure(problem);
  std::string home, final_dir;
  if (Result r = new_entry_dir(name, &home, &final_dir); !r.ok) return r;
  if (exists(final_dir))
    return Result::failure("queue manager " + quoted(name) + " is already known here");
  const StoreLocation location = server_location(place);
  StoreStatus s;
  std::unique_ptr<Store> store = open_store(location, &s);
  std::unique_ptr<StoreSession> session = store->open_session(&s);
  QmgrDefinition found;
  if (session) s = session->read_qmgr(&found);
  if (s == StoreStatus::kNotFound)
    return Result::failure("there is no queue manager in schema " + place.schema +
                           " of that database; create it with 'kxqm create " + name +
                           " --url URL'");
  if (s != StoreStatus::kOk)
    return Result::failure("cannot attach queue manager " + quoted(name) + ": " +
                           server_failure(s, store->last_error()));
  if (found.name != name)
    return Result::failure("schema " + place.schema + " holds queue manager " + quoted(found.name) +
                           ", not " + quoted(name));
  std::string temp;
  if (Result r = make_temp_dir(home, name, &temp); !r.ok) return r;
  if (!write_server_entry(temp, location)) {
    remove_dir(temp);
    return Result::failure("cannot write the entry of queue manager " + quoted(name));
  }
  return move_into_place(temp, final_dir, name);
}

Result detach_qmgr(const std::string& name) {
  if (!valid_object_name(name)) return bad_name(name);
  const std::string home = kxqm_home();
  const std::string dir = qmgr_path(home, name);
  if (EntryProblem p = check_qmgr_entry(home, dir)) return entry_refusal(name, p);
  StoreLocation location;
  bool readable = read_store_location(dir, &location);
  if (readable && location.kind == StoreLocation::Kind::kNone) return unknown_qmgr(name);
  if (location.kind == StoreLocation::Kind::kEmbedded)
    return Result::failure("queue manager " + quoted(name) +
                           " keeps its messages on this machine; delete it with 'kxqm delete " +
                           name + "'");
  std::string gone =
      home + "/qmgrs/.detached-" + encode_qmgr_dir(name) + "-" + std::to_string(getpid());
  if (rename(dir.c_str(), gone.c_str()) != 0 || !remove_dir(gone))
    return Result::failure("cannot detach queue manager " + quoted(name) + ": " +
                           std::strerror(errno));
  if (default_qmgr() == name) unlink(default_qmgr_file(home).c_str());
  return Result::success();
}

Result delete_qmgr(const std::string& name, bool force) {
  if (!valid_object_name(name)) return bad_name(name);
  const std::string home = kxqm_home();
  const std::string dir = qmgr_path(home, name);
  if (EntryProblem p = check_qmgr_dir(home, dir)) return entry_refusal(name, p);
  StoreLocation location;
  const bool readable = read_store_location(dir, &location);
  const bool on_server = readable && location.kind == StoreLocation::Kind::kPostgresql;
  // An embedded queue manager deleted by force is not opened at all: its
  // store may be damaged in any way, and its directory goes as it is.
  if (force && readable && !on_server) {
    if (!exists(dir)) return unknown_qmgr(name);
  } else {
    if (EntryProblem p = check_qmgr_entry(home, dir)) return entry_refusal(name, p);
    std::unique_ptr<QmgrAdmin> admin;
    Result r = QmgrAdmin::open(name, &admin);
    if (!r.ok && !exists(dir)) return r;
    // A queue manager whose server cannot be reached cannot be deleted for
    // everyone; forgetting it here is detach's work.
    if (!r.ok && on_server)
      return Result::failure(r.error + "; 'kxqm detach " + name +
                             "' forgets it on this machine only");
    if (r.ok && !force) {
      std::vector<ConnectionInfo> connections;
      admin->list_connections(&connections);
      if (!connections.empty())
        return Result::failure("queue manager " + quoted(name) + " has " +
                               std::to_string(connections.size()) +
                               " connected application(s); end them or use --force");
    }
  }
  // Move it out of the way first: from then on nobody here can connect to it.
  std::string doomed =
      home + "/qmgrs/.deleted-" + encode_qmgr_dir(name) + "-" + std::to_string(getpid());
  if (rename(dir.c_str(), doomed.c_str()) != 0)
    return Result::failure("cannot delete queue manager " + quoted(name) + ": " +
                           std::strerror(errno));
  if (on_server) {
    std::string error;
    StoreStatus s = drop_store(location, &error);
    if (s != StoreStatus::kOk && s != StoreStatus::kNotFound) {
      rename(doomed.c_str(), dir.c_str());
      return Result::failure("cannot delete queue manager " + quoted(name) + ": " +
                             server_failure(s, error));
    }
  }
  if (!remove_dir(doomed))
    return Result::failure("queue manager " + quoted(name) + " is deleted but " + doomed +
                           " could not be removed completely");
  if (default_qmgr() == name) unlink(default_qmgr_file(home).c_str());
  return Result::success();
}

std::string describe_store(const std::string& name) {
  if (!valid_object_name(name)) return {};
  StoreLocation location;
  if (!read_store_location(qmgr_path(kxqm_home(), name), &location)) return "unusable entry";
  switch (location.kind) {
    case StoreLocation::Kind::kEmbedded:
      return "embedded";
    case StoreLocation::Kind::kPostgresql:
      return "postgresql " + location.url + " schema " + location.schema;
    case StoreLocation::Kind::kNone:
      break;
  }
  return {};
}

Result set_default_qmgr(const std::string& name) {
  if (!valid_object_name(name)) return bad_name(name);
  const std::string home = kxqm_home();
  StoreLocation location;
  read_store_location(qmgr_path(home, name), &location);
  if (location.kind == StoreLocation::Kind::kNone) return unknown_qmgr(name);
  std::string file = default_qmgr_file(home);
  std::string temp = file + ".new-" + std::to_string(getpid());
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << name << '\n';
    if (!out.flush()) return Result::failure("cannot write " + temp);
  }
  if (rename(temp.c_str(), file.c_str()) != 0) {
    unlink(temp.c_str());
    return Result::failure("cannot write " + file + ": " + std::strerror(errno));
  }
  return Result::success();
}

std::string default_qmgr() {
  return read_default_qmgr(kxqm_home());
}

Result QmgrAdmin::open(const std::string& name, std::unique_ptr<QmgrAdmin>* out) {
  if (!valid_object_name(name)) return bad_name(name);
  const std::string home = kxqm_home();
  const std::string dir = qmgr_path(home, name);
  if (EntryProblem p = check_qmgr_entry(home, dir)) return entry_refusal(name, p);
  StoreLocation location;
  if (!read_store_location(dir, &location))
    return Result::failure("the entry of queue manager " + quoted(name) + " in " + dir +
                           " is damaged");
  if (std::string problem = location_problem(location); !problem.empty())
    return Result::failure("cannot open queue manager " + quoted(name) + ": " + problem);
  std::unique_ptr<QmgrAdmin> a(new QmgrAdmin());
  StoreStatus s;
  std::string problem;
  a->store_ = open_store(location, &s, &problem);
  if (!a->store_) {
    if (s == StoreStatus::kNotFound) return unknown_qmgr(name);
    if (s == StoreStatus::kNotAuthorized)
      return Result::failure("refusing queue manager " + quoted(name) + ": " + problem);
    return Result::failure(s == StoreStatus::kNoSpace ? no_space_under(dir) : status_text(s));
  }
  a->session_ = a->store_->open_session(&s);
  if (!a->session_ && s == StoreStatus::kNotAuthorized)
    return Result::failure("refusing queue manager " + quoted(name) + ": " +
                           a->store_->last_error());
  if (!a->session_ && s == StoreStatus::kNotFound &&
      location.kind == StoreLocation::Kind::kPostgresql)
    return Result::failure("queue manager " + quoted(name) +
                           " is gone from its database; "
                           "'kxqm detach " +
                           name + "' forgets it here");
  if (!a->session_ && s == StoreStatus::kNoSpace) return Result::failure(no_space_under(dir));
  if (!a->session_) return Result::failure(server_failure(s, a->store_->last_error()));
  s = a->session_->read_qmgr(&a->qmgr_);
  if (s == StoreStatus::kNoSpace) return Result::failure(no_space_under(dir));
  if (s != StoreStatus::kOk) return Result::failure(status_text(s));
  int recovered = 0;
  a->session_->recover_abandoned(process_alive, &recovered);
  *out = std::move(a);
  return Result::success();
}

QmgrAdmin::~QmgrAdmin() = default;

}  // namespace kxqm::admin
