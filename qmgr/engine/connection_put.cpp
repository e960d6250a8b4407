// connection_put.cpp: putting a message.
#include <algorithm>
#include <cstring>

#include "engine/connection.h"
#include "engine/defaults.h"
#include "engine/events.h"
#include "engine/message_context.h"
#include "engine/message_formats.h"
#include "engine/names.h"
#include "engine/stored_message.h"

namespace kxqm {

namespace {

constexpr KXLONG kContextPutOptions = KXPMO_DEFAULT_CONTEXT | KXPMO_NO_CONTEXT |
                                      KXPMO_PASS_IDENTITY_CONTEXT | KXPMO_PASS_ALL_CONTEXT |
                                      KXPMO_SET_IDENTITY_CONTEXT | KXPMO_SET_ALL_CONTEXT;
constexpr KXLONG kAllPutOptions = KXPMO_SYNCPOINT | KXPMO_NO_SYNCPOINT | kContextPutOptions |
                                  KXPMO_ALTERNATE_USER_AUTHORITY | KXPMO_FAIL_IF_QUIESCING;

// A full queue reports itself once, then watches for the depth to fall.
constexpr QueueInt kAfterFull[] = {QueueInt::kDepthLowEvent};

bool all_zero(const KXBYTE* p, std::size_t n) {
  return std::all_of(p, p + n, [](KXBYTE b) { return b == 0; });
}

}  // namespace

Outcome Connection::check_put_descriptor(const KXMD& md, bool bound_elsewhere) const {
  if (std::memcmp(md.Structid, KXMD_STRUC_ID, 4) != 0 || md.Version != KX_RECORD_VERSION_1)
    return Outcome::fail(KXRC_MD_ERROR);
  bool known_type = md.MsgType == KXMT_DATAGRAM || md.MsgType == KXMT_REQUEST ||
                    md.MsgType == KXMT_REPLY || md.MsgType == KXMT_REPORT ||
                    (md.MsgType >= KXMT_APPL_FIRST && md.MsgType <= KXMT_APPL_LAST);
  if (!known_type) return Outcome::fail(KXRC_MSG_TYPE_ERROR);
  if (md.Priority < KXPRI_PRIORITY_AS_Q_DEF) return Outcome::fail(KXRC_PRIORITY_ERROR);
  if (md.Persistence != KXPER_NOT_PERSISTENT && md.Persistence != KXPER_PERSISTENT &&
      md.Persistence != KXPER_PERSISTENCE_AS_Q_DEF)
    return Outcome::fail(KXRC_PERSISTENCE_ERROR);
  if (md.Expiry != KXEI_UNLIMITED && md.Expiry <= 0) return Outcome::fail(KXRC_EXPIRY_ERROR);
  if (md.MsgType == KXMT_REPORT) {
    bool known_feedback = (md.Feedback >= KXFB_SYSTEM_FIRST && md.Feedback <= KXFB_SYSTEM_LAST) ||
                          (md.Feedback >= KXFB_APPL_FIRST && md.Feedback <= KXFB_APPL_LAST);
    if (!known_feedback) return Outcome::fail(KXRC_FEEDBACK_ERROR);
  }
  const KXLONG report = check_report_options(md.Report, bound_elsewhere);
  if (report == KXRC_REPORT_OPTIONS_ERROR) return Outcome::fail(report);
  // Replies and reports need somewhere to go.
  if ((md.MsgType == KXMT_REQUEST || asks_for_reports(md.Report)) &&
      name_from_field(md.ReplyToQ, sizeof md.ReplyToQ).empty())
    return Outcome::fail(KXRC_MISSING_REPLY_TO_Q);
  return report == KXRC_NONE ? Outcome::ok() : Outcome::warn(report);
}

Outcome Connection::apply_put_context(const ObjectHandle& handle, const KXPMO& pmo, KXMD* md) {
  const KXLONG context = pmo.Options & kContextPutOptions;
  if (__builtin_popcount(static_cast<unsigned>(context)) > 1)
    return Outcome::fail(KXRC_OPTIONS_ERROR);
  const KXLONG open = handle.options;
  switch (context) {
    case KXPMO_NO_CONTEXT:
      clear_context(md);
      return Outcome::ok();
    case KXPMO_SET_ALL_CONTEXT:
      if ((open & KXOO_SET_ALL_CONTEXT) == 0) return Outcome::fail(KXRC_NOT_OPEN_FOR_SET_ALL);
      return Outcome::ok();
    case KXPMO_SET_IDENTITY_CONTEXT:
      if ((open & (KXOO_SET_IDENTITY_CONTEXT | KXOO_SET_ALL_CONTEXT)) == 0)
        return Outcome::fail(KXRC_NOT_OPEN_FOR_SET_IDENT);
      set_origin_context(md);
      return Outcome::ok();
    case KXPMO_PASS_IDENTITY_CONTEXT:
    case KXPMO_PASS_ALL_CONTEXT: {
      bool all = context == KXPMO_PASS_ALL_CONTEXT;
      if (all && (open & (KXOO_PASS_ALL_CONTEXT | KXOO_SET_ALL_CONTEXT)) == 0)
        return Outcome::fail(KXRC_NOT_OPEN_FOR_PASS_ALL);
      if (!all && (open & (KXOO_PASS_IDENTITY_CONTEXT | KXOO_PASS_ALL_CONTEXT |
                           KXOO_SET_IDENTITY_CONTEXT | KXOO_SET_ALL_CONTEXT)) == 0)
        return Outcome::fail(KXRC_NOT_OPEN_FOR_PASS_IDENT);
      const ObjectHandle* source = find_object(pmo.Context);
      if (source == nullptr || (source->options & KXOO_SAVE_ALL_CONTEXT) == 0)
        return Outcome::fail(KXRC_CONTEXT_HANDLE_ERROR);
      if (source->saved_context) {
        copy_context(*source->saved_context, md, !all);
      } else {
        clear_context(md);
      }
      if (!all) set_origin_context(md);
      return Outcome::ok();
    }
    default:
      set_identity_context(md);
      set_origin_context(md);
      return Outcome::ok();
  }
}

// The caller's bytes are read only once their length is known to fit: a
// stated length beyond the queue's limit is refused before anything looks
// at the data (the caller's buffer may be shorter than it says), and
// nothing goes to a store server that would refuse it.  The limit noted at
// the open may have been raised since, so a longer message looks again.
Outcome Connection::check_fits_queue(ObjectHandle& handle, std::size_t length) {
  const auto stated = static_cast<std::int64_t>(length);
  if (stated <= handle.max_msg_length) return Outcome::ok();
  QueueDefinition current;
  StoreStatus s = session_->read_queue(handle.queue_id, &current);
  if (s != StoreStatus::kOk) return Outcome::fail(reason_for(s, KXRC_Q_DELETED));
  handle.max_msg_length = current.get(QueueInt::kMaxMsgLength);
  if (stated > handle.max_msg_length) return Outcome::fail(KXRC_MSG_TOO_BIG_FOR_Q);
  return Outcome::ok();
}

StoreStatus Connection::place_message(const ObjectHandle& handle, const KXMD& md,
                                      std::span<const std::uint8_t> data, std::int64_t owner,
                                      PutResult* stored) {
  // A message for another queue manager travels in the transmission
  // format: the header carries its descriptor and destination.
  Bytes wrapped;
  KXMD stored_md = md;
  if (handle.remote) {
    wrapped = make_xmit_message(md, handle.remote_queue, handle.remote_qmgr, data);
    std::memcpy(stored_md.Format, KXFMT_XMIT_Q_HEADER, sizeof stored_md.Format);
    data = wrapped;
  }
  StoreStatus s =
      session_->put_message(stored_message(handle.queue_id, stored_md, data, owner), stored);
  if (s == StoreStatus::kPutInhibited) report_inhibited(*session_, KXRC_PUT_INHIBITED, handle.name);
  if (s == StoreStatus::kQueueFull)
    depth_event(handle, QueueInt::kDepthMaxEvent, kAfterFull, KXRC_Q_FULL);
  if (s == StoreStatus::kOk) after_put(handle, *stored, owner);
  return s;
}

Outcome Connection::put(KXHOBJ hobj, KXMD* md, KXPMO* pmo, std::span<const std::uint8_t> data) {
  if (ended_) return Outcome::fail(KXRC_HCONN_ERROR);
  ObjectHandle* handle = find_object(hobj);
  if (handle == nullptr) return Outcome::fail(KXRC_HOBJ_ERROR);
  if (std::memcmp(pmo->Structid, KXPMO_STRUC_ID, 4) != 0 || pmo->Version != KX_RECORD_VERSION_1)
    return Outcome::fail(KXRC_PMO_ERROR);
  Outcome result = check_put_descriptor(*md, handle->remote);
  if (result.failed()) return result;
  const KXLONG options = pmo->Options;
  if ((options & ~kAllPutOptions) != 0 ||
      ((options & KXPMO_SYNCPOINT) && (options & KXPMO_NO_SYNCPOINT)))
    return Outcome::fail(KXRC_OPTIONS_ERROR);
  if ((handle->options & KXOO_OUTPUT) == 0) return Outcome::fail(KXRC_NOT_OPEN_FOR_OUTPUT);
  if (static_cast<std::int64_t>(data.size()) > qmgr_.get(QmgrInt::kMaxMsgLength))
    return Outcome::fail(KXRC_MSG_TOO_BIG_FOR_Q_MGR);
  Outcome fits = check_fits_queue(*handle, data.size());
  if (fits.failed()) return fits;
  const bool syncpoint = (options & KXPMO_SYNCPOINT) != 0;
  if (syncpoint && uncommitted_ >= qmgr_.get(QmgrInt::kMaxUncommittedMsgs))
    return Outcome::fail(KXRC_SYNCPOINT_LIMIT_REACHED);

  // Work on a copy: the caller's descriptor changes only when the put succeeds.
  KXMD out = *md;
  Outcome context = apply_put_context(*handle, *pmo, &out);
  if (context.failed()) return context;
  if (out.Priority > kMaxPriority) {
    out.Priority = kMaxPriority;
    if (result.cc == KXCC_OK) result = Outcome::warn(KXRC_PRIORITY_EXCEEDS_MAXIMUM);
  }
  if (all_zero(out.MsgId, sizeof out.MsgId)) new_message_id(out.MsgId);
  if (!name_from_field(out.ReplyToQ, sizeof out.ReplyToQ).empty() &&
      name_from_field(out.ReplyToQMgr, sizeof out.ReplyToQMgr).empty())
    pad_into_field(out.ReplyToQMgr, sizeof out.ReplyToQMgr, qmgr_.name);
  out.BackoutCount = 0;

  KXLONG refused = alias_refusal(*handle, QueueInt::kInhibitPut, KXRC_PUT_INHIBITED);
  if (refused != KXRC_NONE) return Outcome::fail(refused);

  if (handle->remote) {
    // The header travels with the priority and persistence settled here,
    // from the defaults of the definition that was opened.
    QueueDefinition opened;
    StoreStatus r = session_->read_queue(handle->definition_id, &opened);
    if (r != StoreStatus::kOk) return Outcome::fail(reason_for(r, KXRC_Q_DELETED));
    if (out.Priority == KXPRI_PRIORITY_AS_Q_DEF) out.Priority = opened.get(QueueInt::kDefPriority);
    if (out.Persistence == KXPER_PERSISTENCE_AS_Q_DEF)
      out.Persistence = opened.get(QueueInt::kDefPersistence);
  }
  // A message that asks for a confirmation of arrival outside a unit of
  // work is held until its report is put, and arrives with it
  // (connection_reports.cpp).  One bound for another queue manager arrives
  // there, not here.
  const bool reported = !handle->remote && wants_report(out, ReportKind::kCoa);
  std::int64_t owner = 0;
  if (syncpoint) {
    owner = connection_id_;
  } else if (reported) {
    owner = hold();
  }
  PutResult stored;
  StoreStatus s = place_message(*handle, out, data, owner, &stored);
  if (s != StoreStatus::kOk) {
    settle_hold();  // what the failed put set off, if anything
    return Outcome::fail(reason_for(s, KXRC_Q_DELETED));
  }
  if (syncpoint) ++uncommitted_;
  out.Priority = stored.priority;
  out.Persistence = stored.persistent ? KXPER_PERSISTENT : KXPER_NOT_PERSISTENT;
  if (reported)
    note_report(ReportKind::kCoa, out, stored.priority, stored.persistent, data, KXFB_COA,
                syncpoint);
  if (Outcome settled = settle_hold(); settled.failed()) return settled;
  *md = out;
  pad_into_field(pmo->ResolvedQName, sizeof pmo->ResolvedQName,
                 handle->remote ? handle->remote_queue : handle->name);
  pad_into_field(pmo->ResolvedQMgrName, sizeof pmo->ResolvedQMgrName,
                 handle->remote ? handle->remote_qmgr : qmgr_.name);
  return result;
}

}  // namespace kxqm
