// connection_follow_up.cpp: what a put or get sets off besides moving the
// message: trigger messages, depth events and service interval events,
// and the inhibit flags that an alias queue adds to its base queue's.
//
// Depth events switch each other: depth high turns itself off and turns
// the low and full events on; depth low turns itself off and turns high
// and full on; queue full turns itself off and low on.  So each crossing
// is reported once until the depth has moved back.
#include "engine/connection.h"
#include "engine/events.h"
#include "engine/triggering.h"

namespace kxqm {

namespace {

constexpr QueueInt kAfterHigh[] = {QueueInt::kDepthMaxEvent, QueueInt::kDepthLowEvent};
constexpr QueueInt kAfterLow[] = {QueueInt::kDepthHighEvent, QueueInt::kDepthMaxEvent};

// depth is at least limit percent of max_depth.
bool at_or_above(std::int64_t depth, std::int64_t limit, std::int64_t max_depth) {
  return max_depth > 0 && depth * 100 >= limit * max_depth;
}

}  // namespace

KXLONG Connection::alias_refusal(const ObjectHandle& handle, QueueInt inhibit, KXLONG reason) {
  if (handle.alias_id == 0) return KXRC_NONE;
  QueueDefinition alias;
  StoreStatus s = session_->read_queue(handle.alias_id, &alias);
  if (s != StoreStatus::kOk) return reason_for(s, KXRC_Q_DELETED);
  if (alias.get(inhibit) == 0) return KXRC_NONE;
  report_inhibited(*session_, reason, alias.name);
  return reason;
}

void Connection::depth_event(const ObjectHandle& handle, QueueInt flag,
                             std::span<const QueueInt> turn_on, KXLONG reason) {
  QmgrDefinition current;
  if (session_->read_qmgr(&current) != StoreStatus::kOk ||
      current.get(QmgrInt::kPerformanceEvent) != KXEVR_ENABLED)
    return;
  bool switched = false;
  if (session_->switch_off_if_on(handle.queue_id, flag, turn_on, &switched) != StoreStatus::kOk ||
      !switched)
    return;
  report_performance(*session_, reason, handle.queue_id, handle.name);
}

void Connection::after_put(const ObjectHandle& handle, const PutResult& stored,
                           std::int64_t owner) {
  if (stored.trigger_control) trigger_if_due(*session_, qmgr_, handle.queue_id, stored, owner);
  if (stored.depth_high_event &&
      at_or_above(stored.depth_after, stored.depth_high_limit, stored.max_depth))
    depth_event(handle, QueueInt::kDepthHighEvent, kAfterHigh, KXRC_Q_DEPTH_HIGH);
  service_interval_after_put(handle, stored);
}

void Connection::after_get(const ObjectHandle& handle, const FoundMessage& found) {
  if (found.depth_low_event && found.max_depth > 0 &&
      static_cast<std::int64_t>(found.depth_after) * 100 <=
          static_cast<std::int64_t>(found.depth_low_limit) * found.max_depth)
    depth_event(handle, QueueInt::kDepthLowEvent, kAfterLow, KXRC_Q_DEPTH_LOW);
  service_interval_after_get(handle, found);
}

}  // namespace kxqm
