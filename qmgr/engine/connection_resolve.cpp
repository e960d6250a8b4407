// connection_resolve.cpp: where a queue name leads.
//
// A local or model queue is itself.  An alias queue stands for its base
// queue (a local or remote queue) and keeps inhibit flags of its own.  A
// remote queue definition names a queue on another queue manager: its
// messages go to a transmission queue, behind a header naming the
// destination.  A name qualified with another queue manager's name goes
// the same way.  Only local queues can be read; the rest take output.
#include "engine/connection.h"
#include "engine/events.h"
#include "engine/names.h"

namespace kxqm {

namespace {

constexpr KXLONG kReadOptions =
    KXOO_INPUT_AS_Q_DEF | KXOO_INPUT_SHARED | KXOO_INPUT_EXCLUSIVE | KXOO_BROWSE | KXOO_SET;

}  // namespace

StoreStatus Connection::find_named_queue(std::string_view name, QueueDefinition* out) {
  return valid_object_name(name) ? session_->find_queue(name, out) : StoreStatus::kNotFound;
}

StoreStatus Connection::find_named_process(std::string_view name, ProcessDefinition* out) {
  return valid_object_name(name) ? session_->find_process(name, out) : StoreStatus::kNotFound;
}

Outcome Connection::find_queue(std::string_view name, QueueDefinition* out) {
  if (ended_) return Outcome::fail(KXRC_HCONN_ERROR);
  StoreStatus s = find_named_queue(name, out);
  if (s != StoreStatus::kOk) return Outcome::fail(reason_for(s, KXRC_UNKNOWN_OBJECT_NAME));
  return Outcome::ok();
}

Outcome Connection::resolve_xmit_queue(const std::string& explicit_name,
                                       const std::string& remote_qmgr, const std::string& for_queue,
                                       QueueDefinition* xmit) {
  struct Reasons {
    KXLONG unknown, type, usage;
  };
  const Reasons named{KXRC_UNKNOWN_XMIT_Q, KXRC_XMIT_Q_TYPE_ERROR, KXRC_XMIT_Q_USAGE_ERROR};
  const Reasons by_default{KXRC_UNKNOWN_DEF_XMIT_Q, KXRC_DEF_XMIT_Q_TYPE_ERROR,
                           KXRC_DEF_XMIT_Q_USAGE_ERROR};
  std::string name = explicit_name;
  Reasons reasons = named;
  StoreStatus s = StoreStatus::kNotFound;
  if (!name.empty()) {
    s = find_named_queue(name, xmit);
  } else {
    // A queue named after the queue manager, if there is one, else the default.
    s = find_named_queue(remote_qmgr, xmit);
    name = remote_qmgr;
    if (s == StoreStatus::kNotFound) {
      QmgrDefinition current;
      if (session_->read_qmgr(&current) == StoreStatus::kOk) qmgr_ = current;
      name = qmgr_.text(QmgrText::kDefXmitQueue);
      reasons = by_default;
      if (name.empty()) {
        report_remote_problem(*session_, KXRC_UNKNOWN_REMOTE_Q_MGR, for_queue, {});
        return Outcome::fail(KXRC_UNKNOWN_REMOTE_Q_MGR);
      }
      s = find_named_queue(name, xmit);
    }
  }
  KXLONG reason = KXRC_NONE;
  if (s == StoreStatus::kNotFound) {
    reason = reasons.unknown;
  } else if (s != StoreStatus::kOk) {
    return Outcome::fail(reason_for(s, reasons.unknown));
  } else if (xmit->get(QueueInt::kQueueType) != KXQT_LOCAL) {
    reason = reasons.type;
  } else if (xmit->get(QueueInt::kUsage) != KXUS_TRANSMISSION) {
    reason = reasons.usage;
  }
  if (reason != KXRC_NONE) {
    report_remote_problem(*session_, reason, for_queue, name);
    return Outcome::fail(reason);
  }
  return Outcome::ok();
}

Outcome Connection::resolve_queue(const std::string& name, const std::string& object_qmgr,
                                  KXLONG options, ObjectHandle* handle, QueueDefinition* target) {
  if (!object_qmgr.empty()) {
    // A queue of another queue manager: straight to a transmission queue.
    if (options & kReadOptions) return Outcome::fail(KXRC_OPTION_NOT_VALID_FOR_TYPE);
    Outcome o = resolve_xmit_queue({}, object_qmgr, name, target);
    if (o.failed()) return o;
    handle->remote = true;
    handle->remote_queue = name;
    handle->remote_qmgr = object_qmgr;
    handle->definition_id = target->id;
    return Outcome::ok();
  }
  QueueDefinition q;
  StoreStatus s = find_named_queue(name, &q);
  if (s == StoreStatus::kNotFound) report_unknown_object(*session_, name, {});
  if (s != StoreStatus::kOk) return Outcome::fail(reason_for(s, KXRC_UNKNOWN_OBJECT_NAME));
  handle->definition_id = q.id;
  if (q.get(QueueInt::kQueueType) == KXQT_ALIAS) {
    handle->alias_id = q.id;
    const std::string& base_name = q.text(QueueText::kBaseQueueName);
    QueueDefinition base;
    s = base_name.empty() ? StoreStatus::kNotFound : session_->find_queue(base_name, &base);
    if (s == StoreStatus::kNotFound) {
      report_alias_base(*session_, KXRC_UNKNOWN_ALIAS_BASE_Q, q.name, base_name, std::nullopt);
      return Outcome::fail(KXRC_UNKNOWN_ALIAS_BASE_Q);
    }
    if (s != StoreStatus::kOk) return Outcome::fail(reason_for(s, KXRC_UNKNOWN_ALIAS_BASE_Q));
    const KXLONG base_type = base.get(QueueInt::kQueueType);
    if (base_type != KXQT_LOCAL && base_type != KXQT_REMOTE) {
      report_alias_base(*session_, KXRC_ALIAS_BASE_Q_TYPE_ERROR, q.name, base_name, base_type);
      return Outcome::fail(KXRC_ALIAS_BASE_Q_TYPE_ERROR);
    }
    q = std::move(base);
  }
  if (q.get(QueueInt::kQueueType) == KXQT_REMOTE) {
    if (options & kReadOptions) return Outcome::fail(KXRC_OPTION_NOT_VALID_FOR_TYPE);
    const std::string& remote_queue = q.text(QueueText::kRemoteQueueName);
    const std::string& remote_qmgr = q.text(QueueText::kRemoteQmgrName);
    if (remote_queue.empty()) return Outcome::fail(KXRC_REMOTE_Q_NAME_ERROR);
    if (remote_qmgr.empty() || remote_qmgr == qmgr_.name) {
      // The "remote" queue is one of ours after all.
      s = session_->find_queue(remote_queue, target);
      if (s == StoreStatus::kNotFound) report_unknown_object(*session_, remote_queue, {});
      if (s != StoreStatus::kOk) return Outcome::fail(reason_for(s, KXRC_UNKNOWN_OBJECT_NAME));
      if (target->get(QueueInt::kQueueType) != KXQT_LOCAL) return Outcome::fail(KXRC_Q_TYPE_ERROR);
      return Outcome::ok();
    }
    Outcome o = resolve_xmit_queue(q.text(QueueText::kXmitQueueName), remote_qmgr, q.name, target);
    if (o.failed()) return o;
    handle->remote = true;
    handle->remote_queue = remote_queue;
    handle->remote_qmgr = remote_qmgr;
    return Outcome::ok();
  }
  *target = std::move(q);
  return Outcome::ok();
}

}  // namespace kxqm
