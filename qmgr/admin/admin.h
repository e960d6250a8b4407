// admin.h: administration of queue managers and their queues, for the
// kxqm command (and for tests that need to set up a queue manager).
//
// Every operation checks its input first and changes nothing when the
// input is bad; failures come back as one line of text that says what to do.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "store/definitions.h"
#include "store/open_store.h"
#include "store/store.h"

namespace kxqm::admin {

// Outcome of an admin operation: ok, or a one-line message.
struct Result {
  bool ok = true;
  std::string error;
  static Result success() { return {}; }
  static Result failure(std::string message) { return {false, std::move(message)}; }
};

// Where a new queue manager keeps its store: embedded (no URL), or in a
// schema of the PostgreSQL database at url (schema "" for the default one,
// see store/open_store.h).  The URL must not carry a password.
struct StorePlace {
  std::string url;
  std::string schema;
};

// Why a place's URL or schema cannot be used, or "" when it can: checks
// that need no server, for a caller to make before it asks for one.  A
// build without PostgreSQL support makes neither; create_qmgr and
// attach_qmgr refuse every place on a server there.
using kxqm::schema_problem;
using kxqm::url_problem;

// Queue manager names found under the home directory, sorted, into *out
// (none when the home holds none yet); fails when the home or its qmgrs
// directory may not be read.
Result list_qmgrs(std::vector<std::string>* out);
Result create_qmgr(const std::string& name, const std::string& description,
                   const StorePlace& place = {});
// Makes a queue manager that lives in a PostgreSQL database known here:
// writes a local entry pointing at it after checking that the schema
// holds the queue manager of that name.
Result attach_qmgr(const std::string& name, const StorePlace& place);
// Forgets the local entry of a queue manager on a server; the queue
// manager itself stays for every other machine.
Result detach_qmgr(const std::string& name);
// Deletes a queue manager and everything in it; on a server that drops its
// schema, for every machine.  Refused while connections are registered,
// unless force.
Result delete_qmgr(const std::string& name, bool force);
// Where a known queue manager keeps its store: "embedded" or
// "postgresql URL schema NAME"; "" when the name is unknown.
std::string describe_store(const std::string& name);
// Whether a known queue manager is still where its entry points: kDeleted
// for one on a server whose schema is gone (deleted from another machine),
// kUnknown when that cannot be told (the server cannot be reached).
enum class Presence { kThere, kDeleted, kUnknown };
Presence qmgr_presence(const std::string& name);
Result set_default_qmgr(const std::string& name);
std::string default_qmgr();

// A queue's activity as monitoring shows it.
struct QueueMonitor {
  std::int64_t since_ms = 0;  // when the counters were last reset; 0: since the queue was made
  std::int64_t put = 0;       // messages put since then
  std::int64_t got = 0;       // messages got since then
  std::int64_t high_depth = 0;
  std::int64_t oldest_put_ms = 0;  // put time of the oldest available message; 0: none
};

// An administrative session on one queue manager.
class QmgrAdmin {
 public:
  static Result open(const std::string& name, std::unique_ptr<QmgrAdmin>* out);
  ~QmgrAdmin();

  const QmgrDefinition& qmgr() const { return qmgr_; }
  Result define_queue(const QueueDefinition& definition);
  Result alter_queue(const std::string& name, const std::vector<QueueIntChange>& ints,
                     const std::vector<QueueTextChange>& texts);
  // Refused for a queue the queue manager or another queue relies on (see
  // check_removable).
  Result remove_queue(const std::string& name, bool purge);
  // Removes every message of a queue; progress (if set) hears after each
  // batch how far it has come (see StoreSession::clear_queue).
  Result clear_queue(const std::string& name, int* removed, const ClearProgress& progress = {});
  Result find_queue(const std::string& name, QueueDefinition* out);
  Result list_queues(std::vector<QueueDefinition>* out);
  Result list_connections(std::vector<ConnectionInfo>* out);
  // The activity of a queue, read without resetting anything.
  Result read_monitor(std::int64_t queue_id, QueueMonitor* out);
  // Replaces the queue manager's attributes with those of *changed; a new
  // dead-letter queue must exist and not be a model queue.
  Result alter_qmgr(const QmgrDefinition& changed);

  Result define_process(const ProcessDefinition& definition);
  Result alter_process(const ProcessDefinition& definition);
  Result remove_process(const std::string& name);
  Result find_process(const std::string& name, ProcessDefinition* out);
  Result list_processes(std::vector<ProcessDefinition>* out);

 private:
  QmgrAdmin() = default;
  // An alias's base must exist and be a local or remote queue.
  Result check_alias_base(const QueueDefinition& q);
  // Refuses to remove a queue the queue manager or another queue relies
  // on: an event queue, the dead-letter or default transmission queue, an
  // initiation queue, an alias's base, a remote queue's transmission queue.
  Result check_removable(const QueueDefinition& q);
  std::unique_ptr<Store> store_;
  std::unique_ptr<StoreSession> session_;
  QmgrDefinition qmgr_;
};

// Why a queue definition cannot be used, or "" when it can.
std::string check_queue_definition(const QueueDefinition& q);
// Why a process definition cannot be used, or "" when it can.
std::string check_process_definition(const ProcessDefinition& p);

}  // namespace kxqm::admin
