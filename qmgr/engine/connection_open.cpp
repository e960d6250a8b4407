// connection_open.cpp: opening and closing queues and the queue manager,
// including the dynamic queues made from model queues.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "engine/connection.h"
#include "engine/defaults.h"
#include "engine/events.h"
#include "engine/names.h"

namespace kxqm {

namespace {

// Turns an object descriptor into a numbered handle and takes that handle back. An open first
// checks what holds for every object type, then fills a local ObjectHandle through the branch for
// queue manager, process or queue, and files it in objects_ only when nothing can fail any more,
// so a refused open leaves no handle behind. A model queue takes a detour: a real queue is created
// from it in the store, and that queue is then opened in its place. Closing gives the store's open
// back, deletes a temporary dynamic queue, and erases the entry last.
constexpr KXLONG kInputOptions = KXOO_INPUT_AS_Q_DEF | KXOO_INPUT_SHARED | KXOO_INPUT_EXCLUSIVE;
constexpr KXLONG kAccessOptions =
    kInputOptions | KXOO_BROWSE | KXOO_OUTPUT | KXOO_INQUIRE | KXOO_SET;
constexpr KXLONG kContextOptions = KXOO_PASS_IDENTITY_CONTEXT | KXOO_PASS_ALL_CONTEXT |
                                   KXOO_SET_IDENTITY_CONTEXT | KXOO_SET_ALL_CONTEXT;
constexpr KXLONG kAllOpenOptions = kAccessOptions | kContextOptions | KXOO_SAVE_ALL_CONTEXT |
                                   KXOO_ALTERNATE_USER_AUTHORITY | KXOO_FAIL_IF_QUIESCING;
// Used for queue managers and processes alike. As open() insists on at least one access option and
// KXOO_INQUIRE is the only one in this mask, such an open has to ask for inquire.
constexpr KXLONG kQmgrOpenOptions =
    KXOO_INQUIRE | KXOO_ALTERNATE_USER_AUTHORITY | KXOO_FAIL_IF_QUIESCING;

// Handles are numbered across all connections of the process, so that a
// stale or foreign handle is never taken for another object.
KXHOBJ next_object_handle() {
  static std::atomic<std::uint32_t> counter{0};
  for (;;) {
    std::uint32_t n = counter.fetch_add(1) + 1;
    // Dropping the top bit keeps handles positive when the 32-bit count runs on: 0x80000000
    // becomes 0 and is skipped, and the next count gives 1. Zero must stay unused because close()
    // leaves it in the caller's handle.
    auto h = static_cast<KXHOBJ>(n & 0x7fffffffu);
    if (h > 0) return h;
  }
}

int bit_count(KXLONG v) {
  return __builtin_popcount(static_cast<unsigned>(v));
}

// The name of a new dynamic queue: the pattern itself, or its part before
// a closing '*' followed by a suffix unique to this process and moment.
bool dynamic_queue_name(std::string pattern, std::string* out) {
  if (pattern.empty() || pattern.front() == '*') return false;
  auto star = pattern.find('*');
  // The '*' may stand only at the end: "A*" passes, "A*B" is refused.
  if (star != std::string::npos && star != pattern.size() - 1) return false;
  if (star == std::string::npos) {
    if (!valid_object_name(pattern)) return false;
    *out = pattern;
    return true;
  }
  static std::atomic<std::uint32_t> serial{0};
  char suffix[40];
  auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                    std::chrono::system_clock::now().time_since_epoch())
                    .count();
  // Twenty hex digits: process id, low 32 bits of the microsecond clock, and a serial. The clock
  // part repeats after about 71.6 minutes (2^32 microseconds), and the serial tells apart names
  // made by this process in the same microsecond.
  std::snprintf(suffix, sizeof suffix, "%08X%08X%04X", static_cast<unsigned>(getpid()),
                static_cast<unsigned>(micros & 0xffffffff),
                static_cast<unsigned>(serial.fetch_add(1) & 0xffff));
  pattern.pop_back();
  std::string name = pattern + suffix;
  // The cut falls on the end of the suffix, so only a prefix of at most kNameLength - 20
  // characters keeps all its digits.
  if (name.size() > kNameLength) name.resize(kNameLength);
  if (!valid_object_name(name)) return false;
  *out = name;
  return true;
}

}  // namespace

Outcome Connection::open(KXOD* od, KXLONG options, KXHOBJ* hobj) {
  if (ended_) return Outcome::fail(KXRC_HCONN_ERROR);
  if (std::memcmp(od->Structid, KXOD_STRUC_ID, 4) != 0 || od->Version != KX_RECORD_VERSION_1)
    return Outcome::fail(KXRC_OD_ERROR);
  // An open needs at least one access option, and at most one of the three input options;
  // open_queue relies on the latter when it works out the intent.
  if ((options & ~kAllOpenOptions) != 0 || (options & kAccessOptions) == 0 ||
      bit_count(options & kInputOptions) > 1)
    return Outcome::fail(KXRC_OPTIONS_ERROR);
  if ((options & kContextOptions) != 0 && (options & KXOO_OUTPUT) == 0)
    return Outcome::fail(KXRC_OPTIONS_ERROR);
  // Context is saved by a get that removes a message, never by a browse, so the option needs an
  // input option beside it.
  if ((options & KXOO_SAVE_ALL_CONTEXT) != 0 && (options & kInputOptions) == 0)
    return Outcome::fail(KXRC_OPTIONS_ERROR);
  if (static_cast<KXLONG>(objects_.size()) >= qmgr_.get(QmgrInt::kMaxHandles))
    return Outcome::fail(KXRC_HANDLE_NOT_AVAILABLE);

  std::string qmgr_name = name_from_field(od->ObjectQMgrName, sizeof od->ObjectQMgrName);
  const bool other_qmgr = !qmgr_name.empty() && qmgr_name != qmgr_.name;
  // Only queues can be named at another queue manager. A blank name, or this queue manager's own,
  // counts as local.
  if (other_qmgr && od->ObjectType != KXOT_Q) return Outcome::fail(KXRC_UNKNOWN_OBJECT_Q_MGR);

  ObjectHandle handle;
  handle.object_type = od->ObjectType;
  handle.options = options;
  std::string resolved_qmgr = qmgr_.name;
  if (od->ObjectType == KXOT_Q_MGR) {
    if ((options & ~kQmgrOpenOptions) != 0) return Outcome::fail(KXRC_OPTION_NOT_VALID_FOR_TYPE);
    std::string name = name_from_field(od->ObjectName, sizeof od->ObjectName);
    if (!name.empty() && name != qmgr_.name) return Outcome::fail(KXRC_UNKNOWN_OBJECT_NAME);
    handle.name = qmgr_.name;
  } else if (od->ObjectType == KXOT_PROCESS) {
    Outcome o = open_process(*od, options, &handle);
    if (o.failed()) return o;
  } else if (od->ObjectType == KXOT_Q) {
    Outcome o = open_queue(od, options, &handle);
    if (o.failed()) return o;
    if (handle.remote) resolved_qmgr = handle.remote_qmgr;
  } else {
    return Outcome::fail(KXRC_OBJECT_TYPE_ERROR);
  }
  // The caller's descriptor gets the resolved names, which is how a program learns the generated
  // name of a dynamic queue. This has to come before the handle is moved into objects_.
  pad_into_field(od->ObjectName, sizeof od->ObjectName,
                 handle.remote ? handle.remote_queue : handle.name);
  pad_into_field(od->ObjectQMgrName, sizeof od->ObjectQMgrName, resolved_qmgr);
  KXHOBJ h = next_object_handle();
  objects_.emplace(h, std::move(handle));
  *hobj = h;
  return Outcome::ok();
}

Outcome Connection::open_process(const KXOD& od, KXLONG options, ObjectHandle* handle) {
  if ((options & ~kQmgrOpenOptions) != 0) return Outcome::fail(KXRC_OPTION_NOT_VALID_FOR_TYPE);
  std::string name = name_from_field(od.ObjectName, sizeof od.ObjectName);
  ProcessDefinition process;
  StoreStatus s = find_named_process(name, &process);
  if (s == StoreStatus::kNotFound) report_unknown_object(*session_, name, {});
  if (s != StoreStatus::kOk) return Outcome::fail(reason_for(s, KXRC_UNKNOWN_OBJECT_NAME));
  handle->name = process.name;
  handle->process_id = process.id;
  return Outcome::ok();
}

Outcome Connection::open_queue(KXOD* od, KXLONG options, ObjectHandle* handle) {
  std::string name = name_from_field(od->ObjectName, sizeof od->ObjectName);
  std::string object_qmgr = name_from_field(od->ObjectQMgrName, sizeof od->ObjectQMgrName);
  // Our own name is blanked so that resolve_queue sees one form for local, as in send_report.
  if (object_qmgr == qmgr_.name) object_qmgr.clear();
  if (name.empty()) return Outcome::fail(KXRC_UNKNOWN_OBJECT_NAME);
  QueueDefinition queue;
  Outcome resolved = resolve_queue(name, object_qmgr, options, handle, &queue);
  if (resolved.failed()) return resolved;
  if (queue.get(QueueInt::kQueueType) == KXQT_MODEL) {
    QueueDefinition created;
    Outcome o = open_model_queue(queue, od, &created);
    if (o.failed()) return o;
    // From here on the new queue stands in for the model: the intent, the limits and the handle's
    // ids are taken from it.
    queue = std::move(created);
    handle->temporary_dynamic = queue.get(QueueInt::kDefinitionType) == KXQDT_TEMPORARY_DYNAMIC;
    handle->definition_id = queue.id;
  }
  OpenIntent intent;
  if (options & KXOO_INPUT_EXCLUSIVE) intent.input = 2;
  if (options & KXOO_INPUT_SHARED) intent.input = 1;
  if (options & KXOO_INPUT_AS_Q_DEF)
    intent.input = queue.get(QueueInt::kDefInputOpenOption) == KXOO_INPUT_EXCLUSIVE ? 2 : 1;
  // A queue that is not shareable turns shared input into exclusive instead of refusing it. With
  // KXOO_INPUT_AS_Q_DEF and a shared default, input is first 1 and then becomes 2 here.
  if (intent.input == 1 && queue.get(QueueInt::kShareability) == KXQA_NOT_SHAREABLE)
    intent.input = 2;
  intent.output = (options & KXOO_OUTPUT) != 0;
  intent.browse = (options & KXOO_BROWSE) != 0;
  StoreStatus s = session_->open_queue(connection_id_, queue.id, intent, &handle->open_id);
  if (s != StoreStatus::kOk) {
    // No handle will exist to close this queue, so a temporary one just created is removed again.
    // A permanent dynamic queue stays.
    if (handle->temporary_dynamic) {
      session_->delete_queue(queue.id, true, kAnyOwner);
    }
    return Outcome::fail(reason_for(s, KXRC_UNKNOWN_OBJECT_NAME));
  }
  handle->name = queue.name;
  handle->queue_id = queue.id;
  // Only a first limit for puts: check_fits_queue reads the definition again when a message is
  // longer than this.
  handle->max_msg_length = queue.get(QueueInt::kMaxMsgLength);
  handle->order = queue.get(QueueInt::kDeliverySequence) == KXMDS_FIFO ? DeliveryOrder::kArrival
                                                                       : DeliveryOrder::kPriority;
  return Outcome::ok();
}

Outcome Connection::open_model_queue(const QueueDefinition& model, KXOD* od,
                                     QueueDefinition* created) {
  std::string name;
  if (!dynamic_queue_name(name_from_field(od->DynamicQName, sizeof od->DynamicQName), &name))
    return Outcome::fail(KXRC_DYNAMIC_Q_NAME_ERROR);
  QueueDefinition q = model;
  q.id = 0;
  q.name = name;
  q.set(QueueInt::kQueueType, KXQT_LOCAL);
  // Any definition type other than permanent dynamic, whatever the model holds, makes a temporary
  // queue.
  if (q.get(QueueInt::kDefinitionType) != KXQDT_PERMANENT_DYNAMIC)
    q.set(QueueInt::kDefinitionType, KXQDT_TEMPORARY_DYNAMIC);
  // A temporary queue is tied to this connection; 0 marks a permanent one as having no owner.
  q.dynamic_owner =
      q.get(QueueInt::kDefinitionType) == KXQDT_TEMPORARY_DYNAMIC ? connection_id_ : 0;
  std::string date, time;
  creation_stamp(&date, &time);
  q.set_text(QueueText::kCreationDate, date);
  q.set_text(QueueText::kCreationTime, time);
  StoreStatus s = session_->create_queue(&q);
  if (s == StoreStatus::kAlreadyExists) return Outcome::fail(KXRC_OBJECT_ALREADY_EXISTS);
  if (s != StoreStatus::kOk) return Outcome::fail(reason_for(s, KXRC_UNEXPECTED_ERROR));
  *created = std::move(q);
  return Outcome::ok();
}

// Deletes with purge and for any owner, so messages left on the queue do not keep it. The result
// is ignored, and the close goes on regardless.
void Connection::drop_temporary_queue(const ObjectHandle& handle) {
  session_->delete_queue(handle.queue_id, true, kAnyOwner);
}

Outcome Connection::close(KXHOBJ* hobj, KXLONG options) {
  if (ended_) return Outcome::fail(KXRC_HCONN_ERROR);
  ObjectHandle* handle = find_object(*hobj);
  if (handle == nullptr) return Outcome::fail(KXRC_HOBJ_ERROR);
  if (options != KXCO_NONE && options != KXCO_DELETE && options != KXCO_DELETE_PURGE)
    return Outcome::fail(KXRC_OPTIONS_ERROR);
  bool dynamic = handle->temporary_dynamic;
  if (options != KXCO_NONE) {
    QueueDefinition q;
    // Delete options suit dynamic queues only. For a temporary one they pass this check but change
    // nothing, as it is deleted with its messages below whichever option was given.
    if (handle->object_type != KXOT_Q ||
        session_->read_queue(handle->queue_id, &q) != StoreStatus::kOk ||
        (q.get(QueueInt::kDefinitionType) != KXQDT_PERMANENT_DYNAMIC && !dynamic))
      return Outcome::fail(KXRC_OPTION_NOT_VALID_FOR_TYPE);
    if (!dynamic) {
      // A permanent dynamic queue goes when a handle closes it with a
      // delete option; handles of other connections or messages (without
      // purge) keep it, and this handle stays open.
      StoreStatus s =
          session_->delete_queue(handle->queue_id, options == KXCO_DELETE_PURGE, connection_id_);
      if (s != StoreStatus::kOk) return Outcome::fail(reason_for(s, KXRC_Q_DELETED));
      objects_.erase(*hobj);
      *hobj = 0;
      return Outcome::ok();
    }
  }
  if (handle->object_type == KXOT_Q) session_->close_queue(handle->open_id);
  if (dynamic) drop_temporary_queue(*handle);
  // The entry goes last because handle points into objects_ and is still read by the two steps
  // above.
  objects_.erase(*hobj);
  *hobj = 0;
  return Outcome::ok();
}

}  // namespace kxqm
