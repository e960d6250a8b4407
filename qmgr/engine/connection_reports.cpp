// connection_reports.cpp: report messages on behalf of a connection (what
// the queue manager sends and when is described in reports.h).
//
// A report on work done outside a unit of work is sent together with that
// work: the work is held (Connection::hold), the report is put under the
// same hold, and settle_hold commits both at once, so that a process that
// dies in between leaves neither the work nor its report.  A report on
// work inside a unit of work is noted and sent within the unit just before
// it is committed, so that it becomes visible with the work it reports on
// and is never sent for work backed out.  A
// report goes to its reply-to queue the way a put with that queue and queue
// manager in the object descriptor would (through a transmission queue for
// another queue manager); one that cannot go there goes to the dead-letter
// queue behind a header saying why, and one that cannot go there either is
// dropped: a report never changes the outcome of the call that caused it.
#include <cstring>

#include "engine/clock.h"
#include "engine/connection.h"
#include "engine/dead_letter.h"
#include "engine/message_formats.h"

namespace kxqm {

void Connection::note_report(ReportKind kind, const KXMD& original, std::int32_t priority,
                             bool persistent, std::span<const std::uint8_t> data, KXLONG feedback,
                             bool in_unit_of_work) {
  if (!wants_report(original, kind)) return;
  Report report = make_report(kind, original, priority, persistent, data, feedback, qmgr_.name);
  if (in_unit_of_work) {
    owed_reports_.push_back(std::move(report));
  } else {
    send_report(report, hold());
  }
}

Outcome Connection::settle_hold() {
  if (!holding_) return Outcome::ok();
  holding_ = false;
  const std::int64_t owner = hold_owner(connection_id_);
  StoreStatus s = session_->commit(owner);
  if (s == StoreStatus::kOk) return Outcome::ok();
  // Left held, recovery would back it out only once this process ends.
  if (s != StoreStatus::kConnectionBroken) session_->backout(owner);
  return Outcome::fail(reason_for(s, KXRC_Q_DELETED));
}

void Connection::send_owed_reports() {
  std::vector<Report> owed;
  owed.swap(owed_reports_);
  for (const Report& report : owed) send_report(report, connection_id_);
}

void Connection::send_report(const Report& report, std::int64_t owner) {
  ObjectHandle handle;
  QueueDefinition target;
  const std::string object_qmgr = report.reply_qmgr == qmgr_.name ? "" : report.reply_qmgr;
  Outcome o = resolve_queue(report.reply_queue, object_qmgr, KXOO_OUTPUT, &handle, &target);
  KXLONG reason = o.reason;
  if (!o.failed() && target.get(QueueInt::kQueueType) != KXQT_LOCAL) reason = KXRC_Q_TYPE_ERROR;
  if (reason == KXRC_NONE)
    reason = alias_refusal(handle, QueueInt::kInhibitPut, KXRC_PUT_INHIBITED);
  if (reason == KXRC_NONE) {
    handle.name = target.name;
    handle.queue_id = target.id;
    PutResult stored;
    StoreStatus s = place_message(handle, report.md, report.data, owner, &stored);
    if (s == StoreStatus::kOk) return;
    reason = reason_for(s, KXRC_Q_DELETED);
  }
  QmgrDefinition current;
  if (session_->read_qmgr(&current) == StoreStatus::kOk) qmgr_ = current;
  put_dead_letter(*session_, qmgr_,
                  {&report.md, report.data, reason, report.reply_queue, report.reply_qmgr},
                  qmgr_.name, owner);
}

void Connection::discard_expired(const ObjectHandle& handle) {
  std::vector<ExpiredMessage> gone;
  // Held, so that a message goes only with its expiration report.
  if (session_->discard_expired(handle.queue_id, now_ms(), hold(), &gone) != StoreStatus::kOk ||
      gone.empty()) {
    holding_ = false;  // nothing held
    return;
  }
  for (const ExpiredMessage& m : gone) {
    if (m.descriptor.size() != sizeof(KXMD)) continue;
    KXMD md;
    std::memcpy(&md, m.descriptor.data(), sizeof md);
    std::span<const std::uint8_t> data(m.data);
    // A message that expired on its way to another queue manager is
    // reported as the message it carries.
    KXXQH header;
    if (std::memcmp(md.Format, KXFMT_XMIT_Q_HEADER, sizeof md.Format) == 0 &&
        read_xmit_header(data, &header)) {
      md = header.MsgDesc;
      data = data.subspan(sizeof header);
    }
    note_report(ReportKind::kExpiration, md, m.priority, m.persistent, data, KXFB_EXPIRATION,
                false);
  }
  // A discard that cannot be committed leaves the messages as they were,
  // for the next get that comes to them.
  settle_hold();
}

}  // namespace kxqm
