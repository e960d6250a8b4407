// admin.cpp: defining, changing and removing queues and process
// definitions, and the queue manager's attributes.
#include "admin/admin.h"

#include "admin/admin_text.h"
#include "engine/defaults.h"
#include "engine/names.h"
#include "kxic.h"

namespace kxqm::admin {

// Vets administrative requests on queues, processes and queue manager attributes, then passes them
// to one store session. Two free functions judge a definition by itself and answer with the first
// problem found, or an empty string. The QmgrAdmin methods turn that into a Result, add the checks
// that need stored data, and only then write. Expected store refusals get their own wording; other
// failures go through status_text. Changes to an existing queue start with find_queue, because the
// session changes queues by id. The copy in qmgr_ supplies names for messages and the roles
// check_removable protects.
std::string check_queue_definition(const QueueDefinition& q) {
  if (!valid_object_name(q.name))
    return "invalid queue name " + quoted(q.name) + "; " + name_rules();
  // Both ends are inclusive: with bounds 0 and 1, the values 0 and 1 pass while -1 and 2 fail.
  auto in = [&](QueueInt a, std::int32_t lo, std::int32_t hi) {
    return q.get(a) >= lo && q.get(a) <= hi;
  };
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
  // A numeric range test, so it relies on the first, every and depth constants lying from
  // KXTT_NONE up to KXTT_DEPTH; a new trigger type outside that range would be refused until the
  // bounds move.
  if (!in(QueueInt::kTriggerType, KXTT_NONE, KXTT_DEPTH))
    return "trigger type must be none, first, every or depth";
  if (!in(QueueInt::kUsage, KXUS_NORMAL, KXUS_TRANSMISSION))
    return "usage must be normal or transmission";
  if (!in(QueueInt::kDepthHighLimit, 0, 100) || !in(QueueInt::kDepthLowLimit, 0, 100))
    return "depth limits are percentages from 0 to 100";
  if (!in(QueueInt::kServiceInterval, 0, kMaxServiceInterval))
    return "the service interval must be between 0 and " + std::to_string(kMaxServiceInterval) +
           " milliseconds";
  if (!in(QueueInt::kServiceIntervalEvent, KXQSIE_NONE, KXQSIE_OK))
    return "the service interval event must be high, ok or none";
  // Exactly 64 still passes; 65 is the first length refused.
  if (q.text(QueueText::kDescription).size() > 64)
    return "the description is longer than 64 characters";
  if (q.text(QueueText::kTriggerData).size() > 64)
    return "the trigger data is longer than 64 characters";
  // These names are optional at this point, so an empty one means not set and passes. They are
  // checked whatever the queue type, and the rules per type below can then assume that a name
  // present is well formed.
  for (QueueText t :
       {QueueText::kInitiationQueue, QueueText::kProcessName, QueueText::kBaseQueueName,
        QueueText::kRemoteQueueName, QueueText::kRemoteQmgrName, QueueText::kXmitQueueName}) {
    const std::string& n = q.text(t);
    if (!n.empty() && !valid_object_name(n))
      return "invalid name " + quoted(n) + "; " + name_rules();
  }
  const KXLONG type = q.get(QueueInt::kQueueType);
  if (type == KXQT_ALIAS && q.text(QueueText::kBaseQueueName).empty())
    return "an alias queue needs its base queue: give --base NAME";
  // Catches only an alias naming itself, and does so without the store. An alias of another alias
  // is found by check_alias_base, which can see the type of the base.
  if (type == KXQT_ALIAS && q.text(QueueText::kBaseQueueName) == q.name)
    return "an alias queue cannot stand for itself";
  // The transmission queue is not demanded here: a remote queue may leave it empty, and
  // check_removable then matches on the remote queue manager's name instead.
  if (type == KXQT_REMOTE &&
      (q.text(QueueText::kRemoteQueueName).empty() || q.text(QueueText::kRemoteQmgrName).empty()))
    return "a remote queue needs --remote-queue NAME and --remote-qmgr NAME";
  // Local and model definitions may carry transmission usage; an alias or remote definition that
  // does is refused.
  if (type != KXQT_LOCAL && type != KXQT_MODEL && q.get(QueueInt::kUsage) == KXUS_TRANSMISSION)
    return "only local queues can be transmission queues";
  return {};
}

// Looks at the definition alone and stops at the first problem, so define_process and
// alter_process can both call it before touching the store. An application type of 0 and empty
// texts are accepted; only the name must be filled in.
std::string check_process_definition(const ProcessDefinition& p) {
  if (!valid_object_name(p.name))
    return "invalid process name " + quoted(p.name) + "; " + name_rules();
  if (p.appl_type < 0) return "the application type must not be negative";
  if (p.appl_id.size() > 256) return "the application id is longer than 256 characters";
  if (p.env_data.size() > 128) return "the environment data is longer than 128 characters";
  if (p.user_data.size() > 128) return "the user data is longer than 128 characters";
  if (p.description.size() > 64) return "the description is longer than 64 characters";
  return {};
}

// Queues of other types succeed at once without a store read. For an alias only the direct base is
// looked up, which is enough: since a base may not be an alias itself, no chain or loop of aliases
// can be built through these checks.
Result QmgrAdmin::check_alias_base(const QueueDefinition& q) {
  if (q.get(QueueInt::kQueueType) != KXQT_ALIAS) return Result::success();
  const std::string& base_name = q.text(QueueText::kBaseQueueName);
  QueueDefinition base;
  StoreStatus s = session_->find_queue(base_name, &base);
  // Told apart from the other failures because the administrator can cure it by defining the base
  // first; the order of definition matters.
  if (s == StoreStatus::kNotFound)
    return Result::failure("the base queue " + quoted(base_name) + " of alias " + quoted(q.name) +
                           " does not exist on queue manager " + quoted(qmgr_.name) +
                           "; define it first");
  if (s != StoreStatus::kOk) return Result::failure(status_text(s));
  const KXLONG type = base.get(QueueInt::kQueueType);
  if (type == KXQT_ALIAS || type == KXQT_MODEL)
    return Result::failure("the base queue of alias " + quoted(q.name) + " must be a local or " +
                           "remote queue, and " + quoted(base_name) + " is " +
                           (type == KXQT_ALIAS ? "an alias" : "a model") + " queue");
  return Result::success();
}

// Compares names held in memory first and lists the stored queues only when none of those match.
// It reads the usage from q, so the caller must pass the full stored definition, as remove_queue
// does after find_queue.
Result QmgrAdmin::check_removable(const QueueDefinition& q) {
  const std::string& name = q.name;
  for (std::string_view event_queue : {kQmgrEventQueue, kPerfmEventQueue, kChannelEventQueue})
    if (name == event_queue)
      return Result::failure("queue " + quoted(name) + " receives the events of queue manager " +
                             quoted(qmgr_.name) + "; it cannot be removed");
  // An empty attribute means there is no dead-letter queue; it matches nothing here, since a queue
  // found by a valid name has a name of its own.
  if (name == qmgr_.text(QmgrText::kDeadLetterQueue))
    return Result::failure("queue " + quoted(name) + " is the dead-letter queue of queue manager " +
                           quoted(qmgr_.name) + "; name another first with 'kxqm alter-qmgr " +
                           qmgr_.name + " --dead-letter-queue QUEUE' (or '' for none)");
  if (name == qmgr_.text(QmgrText::kDefXmitQueue))
    return Result::failure("queue " + quoted(name) +
                           " is the default transmission queue of queue manager " +
                           quoted(qmgr_.name) + "; name another first with 'kxqm alter-qmgr " +
                           qmgr_.name + " --default-xmit-queue QUEUE' (or '' for none)");
  std::vector<QueueDefinition> all;
  StoreStatus s = session_->list_queues(&all);
  if (s != StoreStatus::kOk) return Result::failure(status_text(s));
  for (const auto& other : all) {
    // A queue that refers to itself, say as its own initiation queue, must not block its own
    // removal.
    if (other.name == name) continue;
    const KXLONG type = other.get(QueueInt::kQueueType);
    std::string role;
    // The initiation queue counts for queues of every type, while the base and transmission names
    // count only for alias and remote queues. With no transmission queue named, the remote queue
    // manager's name stands in: a remote queue for QM2 protects a queue called QM2, but only if
    // that queue has transmission usage.
    if (other.text(QueueText::kInitiationQueue) == name)
      role = "the initiation queue of";
    else if (type == KXQT_ALIAS && other.text(QueueText::kBaseQueueName) == name)
      role = "the base queue of alias";
    else if (type == KXQT_REMOTE && (other.text(QueueText::kXmitQueueName) == name ||
                                     (other.text(QueueText::kXmitQueueName).empty() &&
                                      other.text(QueueText::kRemoteQmgrName) == name &&
                                      q.get(QueueInt::kUsage) == KXUS_TRANSMISSION)))
      role = "the transmission queue of remote queue";
    // The first dependent queue ends the search, so with several of them the administrator learns
    // of the next one on the next attempt.
    if (!role.empty())
      return Result::failure("queue " + quoted(name) + " is " + role + " " + quoted(other.name) +
                             "; change or remove " + quoted(other.name) + " first");
  }
  return Result::success();
}

// Runs the check that needs no store first, then the alias lookup, then the creation. An existing
// queue of that name is not looked for beforehand; the store's own answer decides it.
Result QmgrAdmin::define_queue(const QueueDefinition& definition) {
  std::string problem = check_queue_definition(definition);
  if (!problem.empty()) return Result::failure(problem);
  if (Result r = check_alias_base(definition); !r.ok) return r;
  // create_queue takes a pointer to a definition it may change, so it gets a copy and the caller's
  // stays as it was.
  QueueDefinition q = definition;
  StoreStatus s = session_->create_queue(&q);
  if (s == StoreStatus::kAlreadyExists)
    return Result::failure("queue " + quoted(q.name) + " already exists on queue manager " +
                           quoted(qmgr_.name) + "; change it with 'kxqm alter'");
  if (s != StoreStatus::kOk) return Result::failure(status_text(s));
  return Result::success();
}

// The name is tested before the store is asked, so a mistyped name gets the naming rules instead
// of a message that the queue does not exist. The alter, remove and clear methods start here and
// share these messages.
Result QmgrAdmin::find_queue(const std::string& name, QueueDefinition* out) {
  if (!valid_object_name(name))
    return Result::failure("invalid queue name " + quoted(name) + "; " + name_rules());
  StoreStatus s = session_->find_queue(name, out);
  if (s == StoreStatus::kNotFound) return unknown_queue(qmgr_.name, name);
  if (s != StoreStatus::kOk) return Result::failure(status_text(s));
  return Result::success();
}

// Judges the outcome of the change as a whole, not each value alone: the changes are laid over the
// stored definition first. Transmission usage given to a remote queue is thus refused, although
// the change list itself does not mention the type.
Result QmgrAdmin::alter_queue(const std::string& name, const std::vector<QueueIntChange>& ints,
                              const std::vector<QueueTextChange>& texts) {
  QueueDefinition q;
  Result r = find_queue(name, &q);
  if (!r.ok) return r;
  for (const auto& c : ints) q.set(c.attribute, c.value);
  for (const auto& c : texts) q.set_text(c.attribute, c.value);
  std::string problem = check_queue_definition(q);
  if (!problem.empty()) return Result::failure(problem);
  if (r = check_alias_base(q); !r.ok) return r;
  // Only the listed changes are sent, not the merged q, which served for checking. Not found at
  // this point means the queue went away after find_queue read it.
  StoreStatus s = session_->change_queue(q.id, ints, texts);
  if (s == StoreStatus::kNotFound) return unknown_queue(qmgr_.name, name);
  if (s != StoreStatus::kOk) return Result::failure(status_text(s));
  return Result::success();
}

// Checks the queue's roles before the deletion, and purge does not lift that check: a dead-letter
// queue stays even with purge set. Whether the queue is in use or still holds messages is left for
// the store to report.
Result QmgrAdmin::remove_queue(const std::string& name, bool purge) {
  QueueDefinition q;
  Result r = find_queue(name, &q);
  if (!r.ok) return r;
  if (r = check_removable(q); !r.ok) return r;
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

// Needs no check_removable, because the queue itself remains and whatever refers to it still finds
// it.
Result QmgrAdmin::clear_queue(const std::string& name, int* removed,
                              const ClearProgress& progress) {
  QueueDefinition q;
  Result r = find_queue(name, &q);
  if (!r.ok) return r;
  StoreStatus s = session_->clear_queue(q.id, removed, progress);
  if (s == StoreStatus::kInUse)
    return Result::failure("queue " + quoted(name) +
                           " is open for input or output or has uncommitted messages; close it"
                           " first (see 'kxqm show " +
                           qmgr_.name + " " + name + "')");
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

// Takes a complete set of attributes, not a list of changes, so a caller starts from qmgr() and
// edits a copy; an attribute left empty is stored as empty.
Result QmgrAdmin::alter_qmgr(const QmgrDefinition& changed) {
  if (changed.text(QmgrText::kDescription).size() > 64)
    return Result::failure("the description is longer than 64 characters");
  // Empty is allowed and means none. The default transmission queue is held to the name rule only;
  // the lookup below is for the dead-letter queue.
  for (QmgrText t : {QmgrText::kDeadLetterQueue, QmgrText::kDefXmitQueue}) {
    const std::string& n = changed.text(t);
    if (!n.empty() && !valid_object_name(n))
      return Result::failure("invalid queue name " + quoted(n) + "; " + name_rules());
  }
  // Undeliverable messages must have somewhere to go.
  const std::string& dead_letter = changed.text(QmgrText::kDeadLetterQueue);
  // An unchanged name is not looked up again, so a new description alone costs no queue read.
  if (!dead_letter.empty() && dead_letter != qmgr_.text(QmgrText::kDeadLetterQueue)) {
    QueueDefinition q;
    StoreStatus found = session_->find_queue(dead_letter, &q);
    if (found == StoreStatus::kNotFound) return unknown_queue(qmgr_.name, dead_letter);
    if (found != StoreStatus::kOk) return Result::failure(status_text(found));
    if (q.get(QueueInt::kQueueType) == KXQT_MODEL)
      return Result::failure("queue " + quoted(dead_letter) +
                             " is a model queue and cannot hold dead letters");
  }
  StoreStatus s = session_->change_qmgr(changed);
  if (s != StoreStatus::kOk) return Result::failure(status_text(s));
  // Updated only after the store has accepted the change, so a failure leaves the old values in
  // force. From here on check_removable protects the new dead-letter queue and no longer the old
  // one.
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

// Follows define_queue without the alias step: check, copy for the store to work on, then let the
// store report a duplicate name.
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

// Replaces the whole process definition, unlike alter_queue with its lists of changes, so the
// caller must fill in the fields that are to stay. No lookup comes first: the store reports an
// unknown name.
Result QmgrAdmin::alter_process(const ProcessDefinition& definition) {
  std::string problem = check_process_definition(definition);
  if (!problem.empty()) return Result::failure(problem);
  StoreStatus s = session_->replace_process(definition);
  if (s == StoreStatus::kNotFound) return unknown_process(qmgr_.name, definition.name);
  if (s != StoreStatus::kOk) return Result::failure(status_text(s));
  return Result::success();
}

// The lookup supplies the id that the store deletes by. Not found after it means the process was
// removed in between.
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
