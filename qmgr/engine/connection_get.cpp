// connection_get.cpp: getting and browsing messages, with waits.
//
// A wait is a loop: note the queue's change mark, look for a message, and
// if there is none sleep until the mark moves (a put, commit or backout by
// any thread or process) or the wait interval ends.  Sleeps are cut into
// slices so that the leftovers of ended processes are recovered meanwhile,
// and end when a queue's service interval may have come due (see
// connection_service_intervals.cpp).
// SIGINT or SIGTERM ends a wait at once, with no message taken
// (KXRC_CONNECTION_STOPPING), so that the program can stop.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>

#include "engine/clock.h"
#include "engine/connection.h"
#include "engine/events.h"
#include "engine/names.h"
#include "engine/stop_signals.h"

namespace kxqm {

namespace {

constexpr KXLONG kBrowseOptions =
    KXGMO_BROWSE_FIRST | KXGMO_BROWSE_NEXT | KXGMO_BROWSE_MSG_UNDER_CURSOR;
constexpr KXLONG kPositionOptions = kBrowseOptions | KXGMO_MSG_UNDER_CURSOR;
constexpr KXLONG kAllGetOptions = KXGMO_WAIT | KXGMO_SYNCPOINT | KXGMO_NO_SYNCPOINT |
                                  kPositionOptions | KXGMO_ACCEPT_TRUNCATED_MSG |
                                  KXGMO_FAIL_IF_QUIESCING | KXGMO_CONVERT;

bool all_zero(const KXBYTE* p, std::size_t n) {
  return std::all_of(p, p + n, [](KXBYTE b) { return b == 0; });
}

}  // namespace

bool Connection::wait_unless_stopped(std::int64_t queue_id, std::uint32_t mark,
                                     std::chrono::milliseconds timeout,
                                     const StopSignalWatch& stop_signals) {
  const auto until = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (stop_signals.stopped()) return false;
    auto left =
        std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0 || session_->change_mark(queue_id) != mark) return true;
    session_->wait_for_change(queue_id, mark, std::min(left, kStopCheckSlice));
  }
}

Outcome Connection::check_get_options(const ObjectHandle& handle, const KXGMO& gmo) const {
  const KXLONG options = gmo.Options;
  if ((options & ~kAllGetOptions) != 0) return Outcome::fail(KXRC_OPTIONS_ERROR);
  if ((options & KXGMO_SYNCPOINT) && (options & KXGMO_NO_SYNCPOINT))
    return Outcome::fail(KXRC_OPTIONS_ERROR);
  if (__builtin_popcount(static_cast<unsigned>(options & kPositionOptions)) > 1)
    return Outcome::fail(KXRC_OPTIONS_ERROR);
  const bool browse = (options & kBrowseOptions) != 0;
  if (browse && (options & KXGMO_SYNCPOINT)) return Outcome::fail(KXRC_OPTIONS_ERROR);
  if ((options & KXGMO_WAIT) && gmo.WaitInterval < KXWI_UNLIMITED)
    return Outcome::fail(KXRC_WAIT_INTERVAL_ERROR);
  if (handle.object_type != KXOT_Q)
    return Outcome::fail(browse ? KXRC_NOT_OPEN_FOR_BROWSE : KXRC_NOT_OPEN_FOR_INPUT);
  if (browse && (handle.options & KXOO_BROWSE) == 0) return Outcome::fail(KXRC_NOT_OPEN_FOR_BROWSE);
  constexpr KXLONG kInput = KXOO_INPUT_AS_Q_DEF | KXOO_INPUT_SHARED | KXOO_INPUT_EXCLUSIVE;
  if (!browse && (handle.options & kInput) == 0) return Outcome::fail(KXRC_NOT_OPEN_FOR_INPUT);
  return Outcome::ok();
}

Outcome Connection::get(KXHOBJ hobj, KXMD* md, KXGMO* gmo, std::span<std::uint8_t> buffer,
                        KXLONG* data_length) {
  if (ended_) return Outcome::fail(KXRC_HCONN_ERROR);
  ObjectHandle* handle = find_object(hobj);
  if (handle == nullptr) return Outcome::fail(KXRC_HOBJ_ERROR);
  if (std::memcmp(md->Structid, KXMD_STRUC_ID, 4) != 0 || md->Version != KX_RECORD_VERSION_1)
    return Outcome::fail(KXRC_MD_ERROR);
  if (std::memcmp(gmo->Structid, KXGMO_STRUC_ID, 4) != 0 || gmo->Version != KX_RECORD_VERSION_1)
    return Outcome::fail(KXRC_GMO_ERROR);
  Outcome checked = check_get_options(*handle, *gmo);
  if (checked.failed()) return checked;

  const KXLONG options = gmo->Options;
  const bool browse = (options & kBrowseOptions) != 0;
  const bool under_cursor =
      (options & (KXGMO_BROWSE_MSG_UNDER_CURSOR | KXGMO_MSG_UNDER_CURSOR)) != 0;
  const bool syncpoint = (options & KXGMO_SYNCPOINT) != 0;
  if (syncpoint && uncommitted_ >= qmgr_.get(QmgrInt::kMaxUncommittedMsgs))
    return Outcome::fail(KXRC_SYNCPOINT_LIMIT_REACHED);

  MessageQuery query;
  query.queue_id = handle->queue_id;
  query.order = handle->order;
  if (under_cursor) {
    if (!handle->browse_cursor) return Outcome::fail(KXRC_NO_MSG_UNDER_CURSOR);
    query.exact_seq = handle->browse_cursor->seq;
  } else {
    if (!all_zero(md->MsgId, sizeof md->MsgId)) query.msg_id = md->MsgId;
    if (!all_zero(md->CorrelId, sizeof md->CorrelId)) query.correl_id = md->CorrelId;
    if ((options & KXGMO_BROWSE_NEXT) && handle->browse_cursor) query.after = handle->browse_cursor;
  }
  if (!browse) {
    KXLONG refused = alias_refusal(*handle, QueueInt::kInhibitGet, KXRC_GET_INHIBITED);
    if (refused != KXRC_NONE) return Outcome::fail(refused);
  }
  const TakeMode mode =
      browse ? TakeMode::kBrowse : (syncpoint ? TakeMode::kRemovePending : TakeMode::kRemove);
  // A message that asks for a confirmation of delivery is held until its
  // report is put, and goes with it (connection_reports.cpp).
  if (mode == TakeMode::kRemove)
    query.hold = report_hold_rule(ReportKind::kCod, hold_owner(connection_id_));
  const bool accept_truncated = (options & KXGMO_ACCEPT_TRUNCATED_MSG) != 0;

  // A wait only makes sense for the next message, not for one under the cursor.
  const bool waits = (options & KXGMO_WAIT) != 0 && !under_cursor;
  const bool unlimited = gmo->WaitInterval == KXWI_UNLIMITED;
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::milliseconds(waits && !unlimited ? gmo->WaitInterval : 0);

  std::optional<StopSignalWatch> stop_signals;
  if (waits) stop_signals.emplace();
  FoundMessage found;
  StoreStatus s;
  for (;;) {
    // Only a get that may wait needs the mark (on a server store, reading
    // it starts listening for the queue's announcements).
    std::uint32_t mark = waits ? session_->change_mark(handle->queue_id) : 0;
    query.now_ms = now_ms();
    s = session_->take_message(query, mode, connection_id_, buffer, accept_truncated, &found);
    if (found.expired_seen) discard_expired(*handle);
    if (s != StoreStatus::kNoMessage || !waits) break;
    auto now = std::chrono::steady_clock::now();
    if (!unlimited && now >= deadline) break;
    auto slice = watch_service_intervals(kWaitSlice);
    if (!unlimited) {
      slice = std::min(slice, std::chrono::ceil<std::chrono::milliseconds>(deadline - now));
    }
    if (!wait_unless_stopped(handle->queue_id, mark, slice, *stop_signals))
      return Outcome::fail(KXRC_CONNECTION_STOPPING);
    recover_abandoned(false);
  }

  if (found.held) hold();
  if (s == StoreStatus::kNoMessage)
    return Outcome::fail(under_cursor ? KXRC_NO_MSG_UNDER_CURSOR : KXRC_NO_MSG_AVAILABLE);
  if (s == StoreStatus::kGetInhibited)
    report_inhibited(*session_, KXRC_GET_INHIBITED, handle->name);
  if (s != StoreStatus::kOk && s != StoreStatus::kTruncated)
    return Outcome::fail(reason_for(s, KXRC_Q_DELETED));
  if (found.descriptor.size() != sizeof(KXMD)) {
    settle_hold();  // it is gone all the same: nothing can be made of it
    return Outcome::fail(KXRC_OBJECT_DAMAGED);
  }

  // The message as it was put, with what the queue manager keeps apart.
  std::memcpy(md, found.descriptor.data(), sizeof(KXMD));
  md->Priority = found.priority;
  md->Persistence = found.persistent ? KXPER_PERSISTENT : KXPER_NOT_PERSISTENT;
  md->BackoutCount = found.backout_count;
  if (found.expires_at_ms > 0) {
    std::int64_t left = (found.expires_at_ms - query.now_ms + 99) / 100;
    md->Expiry = static_cast<KXLONG>(std::max<std::int64_t>(left, 1));
  }
  *data_length = static_cast<KXLONG>(found.data_length);
  pad_into_field(gmo->ResolvedQName, sizeof gmo->ResolvedQName, handle->name);
  if (browse) handle->browse_cursor = QueuePosition{found.priority, found.seq};
  if (s == StoreStatus::kTruncated) return Outcome::fail(KXRC_TRUNCATED_MSG_FAILED);
  if (!browse && (handle->options & KXOO_SAVE_ALL_CONTEXT)) handle->saved_context = *md;
  if (mode == TakeMode::kRemovePending) ++uncommitted_;
  if (!browse) {
    // What the getter received is what was delivered.
    const auto delivered = static_cast<std::size_t>(
        std::min<std::int64_t>(found.data_length, static_cast<std::int64_t>(buffer.size())));
    note_report(ReportKind::kCod, *md, found.priority, found.persistent, buffer.first(delivered),
                KXFB_COD, syncpoint);
    if (Outcome settled = settle_hold(); settled.failed()) return settled;
    after_get(*handle, found);
  }
  if (found.data_length > static_cast<std::int64_t>(buffer.size()))
    return Outcome::warn(KXRC_TRUNCATED_MSG_ACCEPTED);
  return Outcome::ok();
}

}  // namespace kxqm
