// admin.cpp: creating, deleting and changing queue managers and queues.
#include "admin/admin.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "engine/defaults.h"
#include "engine/names.h"
#include "engine/process_identity.h"
#include "kxic.h"
#include "store/sqlite_store.h"

namespace kxqm::admin {

namespace {

std::string quoted(const std::string& s) { return "'" + s + "'"; }

std::string name_rules() {
  return "use 1 to 48 characters from A-Z a-z 0-9 . _ / %";
}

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

// Removes a queue manager directory: its files, then itself.
bool remove_dir(const std::string& dir) {
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return errno == ENOENT;
  bool ok = true;
  while (dirent* e = readdir(d)) {
    std::string n = e->d_name;
    if (n == "." || n == "..") continue;
    if (unlink((dir + "/" + n).c_str()) != 0) ok = false;
  }
  closedir(d);
  return rmdir(dir.c_str()) == 0 && ok;
}

std::string status_text(StoreStatus s) {
  switch (s) {
    case StoreStatus::kBusy:
      return "the queue manager stayed busy; try again";
    case StoreStatus::kNoSpace:
      return "the file system is full";
    case StoreStatus::kDamaged:
      return "the queue manager's store is damaged or of another version";
    default:
      return "the queue manager's store could not be read or written";
  }
}

Result unknown_qmgr(const std::string& name) {
  return Result::failure("queue manager " + quoted(name) +
                         " does not exist; create it with 'kxqm create " + name + "'");
}

Result unknown_queue(const std::string& qmgr, const std::string& name) {
  return Result::failure("queue " + quoted(name) + " does not exist on queue manager " +
                         quoted(qmgr) + "; define it with 'kxqm define " + qmgr + " " + name +
                         "'");
}

}  // namespace

std::vector<std::string> list_qmgrs() {
  std::vector<std::string> out;
  std::string dir = kxqm_home() + "/qmgrs";
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return out;
  while (dirent* e = readdir(d)) {
    std::string name;
    if (e->d_name[0] == '.') continue;
    if (decode_qmgr_dir(e->d_name, &name) && valid_object_name(name) &&
        access((dir + "/" + e->d_name + "/store.db").c_str(), F_OK) == 0)
      out.push_back(name);
  }
  closedir(d);
  std::sort(out.begin(), out.end());
  return out;
}

Result create_qmgr(const std::string& name, const std::string& description) {
  if (!valid_object_name(name))
    return Result::failure("invalid queue manager name " + quoted(name) + "; " + name_rules());
  if (description.size() > 64)
    return Result::failure("the description is longer than 64 characters");
  const std::string home = kxqm_home();
  const std::string final_dir = qmgr_path(home, name);
  if (access(final_dir.c_str(), F_OK) == 0)
    return Result::failure("queue manager " + quoted(name) + " already exists");
  if (!make_dirs(home + "/qmgrs"))
    return Result::failure("cannot create directory " + home + "/qmgrs: " + std::strerror(errno));
  // Build it aside and move it into place in one step, so that nobody ever
  // connects to a half-made queue manager.
  std::string temp = home + "/qmgrs/.new-" + encode_qmgr_dir(name) + "-" + std::to_string(getpid());
  remove_dir(temp);
  if (mkdir(temp.c_str(), 0700) != 0)
    return Result::failure("cannot create directory " + temp + ": " + std::strerror(errno));
  QmgrDefinition qmgr = kxqm::default_qmgr(name);
  qmgr.set_text(QmgrText::kDescription, description);
  StoreStatus s = SqliteStore::create(temp, qmgr);
  if (s == StoreStatus::kOk) {
    auto store = SqliteStore::open(temp, &s);
    std::unique_ptr<StoreSession> session;
    if (store) session = store->open_session(&s);
    if (session) {
      for (auto q : {kDeadLetterQueue, kCommandQueue, kQmgrEventQueue, kPerfmEventQueue,
                     kChannelEventQueue, kDefaultInitiationQueue}) {
        QueueDefinition def = default_local_queue(q);
        if (s == StoreStatus::kOk) s = session->create_queue(&def);
      }
      QueueDefinition model = default_model_queue(kDefaultModelQueue);
      if (s == StoreStatus::kOk) s = session->create_queue(&model);
    }
  }
  if (s != StoreStatus::kOk) {
    remove_dir(temp);
    return Result::failure("cannot create queue manager " + quoted(name) + ": " + status_text(s));
  }
  if (rename(temp.c_str(), final_dir.c_str()) != 0) {
    int err = errno;
    remove_dir(temp);
    if (err == EEXIST || err == ENOTEMPTY)
      return Result::failure("queue manager " + quoted(name) + " already exists");
    return Result::failure("cannot create queue manager " + quoted(name) + ": " + std::strerror(err));
  }
  return Result::success();
}

Result delete_qmgr(const std::string& name, bool force) {
  if (!valid_object_name(name))
    return Result::failure("invalid queue manager name " + quoted(name) + "; " + name_rules());
  const std::string home = kxqm_home();
  const std::string dir = qmgr_path(home, name);
  {
    std::unique_ptr<QmgrAdmin> admin;
    Result r = QmgrAdmin::open(name, &admin);
    if (!r.ok && access(dir.c_str(), F_OK) != 0) return r;
    if (r.ok && !force) {
      std::vector<ConnectionInfo> connections;
      admin->list_connections(&connections);
      if (!connections.empty())
        return Result::failure("queue manager " + quoted(name) + " has " +
                               std::to_string(connections.size()) +
                               " connected application(s); end them or use --force");
    }
  }
  // Move it out of the way first: from then on nobody can connect to it.
  std::string doomed = home + "/qmgrs/.deleted-" + encode_qmgr_dir(name) + "-" + std::to_string(getpid());
  if (rename(dir.c_str(), doomed.c_str()) != 0)
    return Result::failure("cannot delete queue manager " + quoted(name) + ": " + std::strerror(errno));
  if (!remove_dir(doomed))
    return Result::failure("queue manager " + quoted(name) + " is deleted but " + doomed +
                           " could not be removed completely");
  if (default_qmgr() == name) unlink(default_qmgr_file(home).c_str());
  return Result::success();
}

Result set_default_qmgr(const std::string& name) {
  if (!valid_object_name(name))
    return Result::failure("invalid queue manager name " + quoted(name) + "; " + name_rules());
  const std::string home = kxqm_home();
  if (access((qmgr_path(home, name) + "/store.db").c_str(), F_OK) != 0) return unknown_qmgr(name);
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

std::string default_qmgr() { return read_default_qmgr(kxqm_home()); }

Result QmgrAdmin::open(const std::string& name, std::unique_ptr<QmgrAdmin>* out) {
  if (!valid_object_name(name))
    return Result::failure("invalid queue manager name " + quoted(name) + "; " + name_rules());
  std::unique_ptr<QmgrAdmin> a(new QmgrAdmin());
  StoreStatus s;
  a->store_ = SqliteStore::open(qmgr_path(kxqm_home(), name), &s);
  if (!a->store_) return s == StoreStatus::kNotFound ? unknown_qmgr(name) : Result::failure(status_text(s));
  a->session_ = a->store_->open_session(&s);
  if (!a->session_) return Result::failure(status_text(s));
  s = a->session_->read_qmgr(&a->qmgr_);
  if (s != StoreStatus::kOk) return Result::failure(status_text(s));
  int recovered = 0;
  a->session_->recover_abandoned(process_alive, &recovered);
  *out = std::move(a);
  return Result::success();
}

QmgrAdmin::~QmgrAdmin() = default;

std::string check_queue_definition(const QueueDefinition& q) {
  if (!valid_object_name(q.name)) return "invalid queue name " + quoted(q.name) + "; " + name_rules();
  auto in = [&](QueueInt a, std::int32_t lo, std::int32_t hi) { return q.get(a) >= lo && q.get(a) <= hi; };
  if (!in(QueueInt::kMaxDepth, 0, kMaxDepthLimit))
    return "max depth must be between 0 and " + std::to_string(kMaxDepthLimit);
  if (!in(QueueInt::kMaxMsgLength, 0, kMaxMsgLengthLimit))
    return "max message length must be between 0 and " + std::to_string(kMaxMsgLengthLimit);
  if (!in(QueueInt::kDefPriority, 0, kMaxPriority))
    return "default priority must be between 0 and " + std::to_string(kMaxPriority);
  if (!in(QueueInt::kDefPersistence, 0, 1)) return "default persistence must be yes or no";
  if (!in(QueueInt::kDeliverySequence, 0, 1)) return "delivery sequence must be priority or fifo";
  if (!in(QueueInt::kInhibitGet, 0, 1) || !in(QueueInt::kInhibitPut, 0, 1))
    return "get and put must be enabled or inhibited";
  if (!in(QueueInt::kTriggerDepth, 1, kMaxDepthLimit)) return "trigger depth must be at least 1";
  if (!in(QueueInt::kTriggerMsgPriority, 0, kMaxPriority))
    return "trigger message priority must be between 0 and 9";
  if (!in(QueueInt::kTriggerType, KXTT_NONE, KXTT_DEPTH))
    return "trigger type must be none, first, every or depth";
  if (!in(QueueInt::kUsage, KXUS_NORMAL, KXUS_TRANSMISSION)) return "usage must be normal or transmission";
  if (!in(QueueInt::kDepthHighLimit, 0, 100) || !in(QueueInt::kDepthLowLimit, 0, 100))
    return "depth limits are percentages from 0 to 100";
  if (q.text(QueueText::kDescription).size() > 64) return "the description is longer than 64 characters";
  if (q.text(QueueText::kTriggerData).size() > 64) return "the trigger data is longer than 64 characters";
  for (QueueText t : {QueueText::kInitiationQueue, QueueText::kProcessName, QueueText::kBaseQueueName,
                      QueueText::kRemoteQueueName, QueueText::kRemoteQmgrName,
                      QueueText::kXmitQueueName}) {
    const std::string& n = q.text(t);
    if (!n.empty() && !valid_object_name(n)) return "invalid name " + quoted(n) + "; " + name_rules();
  }
  const KXLONG type = q.get(QueueInt::kQueueType);
  if (type == KXQT_ALIAS && q.text(QueueText::kBaseQueueName).empty())
    return "an alias queue needs its base queue: give --base NAME";
  if (type == KXQT_ALIAS && q.text(QueueText::kBaseQueueName) == q.name)
    return "an alias queue cannot stand for itself";
  if (type == KXQT_REMOTE &&
      (q.text(QueueText::kRemoteQueueName).empty() || q.text(QueueText::kRemoteQmgrName).empty()))
    return "a remote queue needs --remote-queue NAME and --remote-qmgr NAME";
  if (type != KXQT_LOCAL && type != KXQT_MODEL && q.get(QueueInt::kUsage) == KXUS_TRANSMISSION)
    return "only local queues can be transmission queues";
  return {};
}

std::string check_process_definition(const ProcessDefinition& p) {
  if (!valid_object_name(p.name)) return "invalid process name " + quoted(p.name) + "; " + name_rules();
  if (p.appl_type < 0) return "the application type must not be negative";
  if (p.appl_id.size() > 256) return "the application id is longer than 256 characters";
  if (p.env_data.size() > 128) return "the environment data is longer than 128 characters";
  if (p.user_data.size() > 128) return "the user data is longer than 128 characters";
  if (p.description.size() > 64) return "the description is longer than 64 characters";
  return {};
}

Result QmgrAdmin::define_queue(const QueueDefinition& definition) {
  std::string problem = check_queue_definition(definition);
  if (!problem.empty()) return Result::failure(problem);
  QueueDefinition q = definition;
  StoreStatus s = session_->create_queue(&q);
  if (s == StoreStatus::kAlreadyExists)
    return Result::failure("queue " + quoted(q.name) + " already exists on queue manager " +
                           quoted(qmgr_.name) + "; change it with 'kxqm alter'");
  if (s != StoreStatus::kOk) return Result::failure(status_text(s));
  return Result::success();
}

Result QmgrAdmin::find_queue(const std::string& name, QueueDefinition* out) {
  if (!valid_object_name(name))
    return Result::failure("invalid queue name " + quoted(name) + "; " + name_rules());
  StoreStatus s = session_->find_queue(name, out);
  if (s == StoreStatus::kNotFound) return unknown_queue(qmgr_.name, name);
  if (s != StoreStatus::kOk) return Result::failure(status_text(s));
  return Result::success();
}

Result QmgrAdmin::alter_queue(const std::string& name, const std::vector<QueueIntChange>& ints,
                              const std::vector<QueueTextChange>& texts) {
  QueueDefinition q;
  Result r = find_queue(name, &q);
  if (!r.ok) return r;
  for (const auto& c : ints) q.set(c.attribute, c.value);
  for (const auto& c : texts) q.set_text(c.attribute, c.value);
  std::string problem = check_queue_definition(q);
  if (!problem.empty()) return Result::failure(problem);
  StoreStatus s = session_->change_queue(q.id, ints, texts);
  if (s == StoreStatus::kNotFound) return unknown_queue(qmgr_.name, name);
  if (s != StoreStatus::kOk) return Result::failure(status_text(s));
  return Result::success();
}

Result QmgrAdmin::remove_queue(const std::string& name, bool purge) {
  QueueDefinition q;
  Result r = find_queue(name, &q);
  if (!r.ok) return r;
  StoreStatus s = session_->delete_queue(q.id, purge, 0);
  switch (s) {
    case StoreStatus::kOk:
      return Result::success();
    case StoreStatus::kNotFound:
      return unknown_queue(qmgr_.name, name);
    case StoreStatus::kInUse:
      return Result::failure("queue " + quoted(name) +
                             " is open or has uncommitted messages; close it first");
    case StoreStatus::kNotEmpty:
      return Result::failure("queue " + quoted(name) +
                             " holds messages; clear it first or remove it with --purge");
    default:
      return Result::failure(status_text(s));
  }
}

Result QmgrAdmin::clear_queue(const std::string& name, int* removed) {
  QueueDefinition q;
  Result r = find_queue(name, &q);
  if (!r.ok) return r;
  StoreStatus s = session_->clear_queue(q.id, removed);
  if (s == StoreStatus::kInUse)
    return Result::failure("queue " + quoted(name) +
                           " is open for input or output or has uncommitted messages; close it first");
  if (s == StoreStatus::kNotFound) return unknown_queue(qmgr_.name, name);
  if (s != StoreStatus::kOk) return Result::failure(status_text(s));
  return Result::success();
}

Result QmgrAdmin::list_queues(std::vector<QueueDefinition>* out) {
  StoreStatus s = session_->list_queues(out);
  if (s != StoreStatus::kOk) return Result::failure(status_text(s));
  return Result::success();
}

Result QmgrAdmin::list_connections(std::vector<ConnectionInfo>* out) {
  StoreStatus s = session_->list_connections(out);
  if (s != StoreStatus::kOk) return Result::failure(status_text(s));
  return Result::success();
}

Result QmgrAdmin::alter_qmgr(const QmgrDefinition& changed) {
  if (changed.text(QmgrText::kDescription).size() > 64)
    return Result::failure("the description is longer than 64 characters");
  for (QmgrText t : {QmgrText::kDeadLetterQueue, QmgrText::kDefXmitQueue}) {
    const std::string& n = changed.text(t);
    if (!n.empty() && !valid_object_name(n)) return Result::failure("invalid queue name " + quoted(n) + "; " + name_rules());
  }
  StoreStatus s = session_->change_qmgr(changed);
  if (s != StoreStatus::kOk) return Result::failure(status_text(s));
  qmgr_ = changed;
  return Result::success();
}

namespace {

Result unknown_process(const std::string& qmgr, const std::string& name) {
  return Result::failure("process " + quoted(name) + " does not exist on queue manager " +
                         quoted(qmgr) + "; define it with 'kxqm define-process " + qmgr + " " +
                         name + "'");
}

}  // namespace

Result QmgrAdmin::define_process(const ProcessDefinition& definition) {
  std::string problem = check_process_definition(definition);
  if (!problem.empty()) return Result::failure(problem);
  ProcessDefinition p = definition;
  StoreStatus s = session_->create_process(&p);
  if (s == StoreStatus::kAlreadyExists)
    return Result::failure("process " + quoted(p.name) + " already exists on queue manager " +
                           quoted(qmgr_.name) + "; change it with 'kxqm alter-process'");
  if (s != StoreStatus::kOk) return Result::failure(status_text(s));
  return Result::success();
}

Result QmgrAdmin::find_process(const std::string& name, ProcessDefinition* out) {
  if (!valid_object_name(name))
    return Result::failure("invalid process name " + quoted(name) + "; " + name_rules());
  StoreStatus s = session_->find_process(name, out);
  if (s == StoreStatus::kNotFound) return unknown_process(qmgr_.name, name);
  if (s != StoreStatus::kOk) return Result::failure(status_text(s));
  return Result::success();
}

Result QmgrAdmin::alter_process(const ProcessDefinition& definition) {
  std::string problem = check_process_definition(definition);
  if (!problem.empty()) return Result::failure(problem);
  StoreStatus s = session_->replace_process(definition);
  if (s == StoreStatus::kNotFound) return unknown_process(qmgr_.name, definition.name);
  if (s != StoreStatus::kOk) return Result::failure(status_text(s));
  return Result::success();
}

Result QmgrAdmin::remove_process(const std::string& name) {
  ProcessDefinition p;
  Result r = find_process(name, &p);
  if (!r.ok) return r;
  StoreStatus s = session_->delete_process(p.id);
  if (s == StoreStatus::kNotFound) return unknown_process(qmgr_.name, name);
  if (s != StoreStatus::kOk) return Result::failure(status_text(s));
  return Result::success();
}

Result QmgrAdmin::list_processes(std::vector<ProcessDefinition>* out) {
  StoreStatus s = session_->list_processes(out);
  if (s != StoreStatus::kOk) return Result::failure(status_text(s));
  return Result::success();
}

}  // namespace kxqm::admin
