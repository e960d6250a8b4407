// queue_monitor.cpp: what kxqm show and watch report of a queue's
// activity: messages put and got since the counters were last reset, and
// how long the oldest message has waited, read from the store without
// changing anything.
#include <cstring>

#include "admin/admin.h"
#include "admin/admin_text.h"
#include "engine/message_context.h"
#include "kxic.h"

namespace kxqm::admin {

Result QmgrAdmin::read_monitor(std::int64_t queue_id, QueueMonitor* out) {
  QueueActivity activity;
  StoreStatus s = session_->read_activity(queue_id, &activity);
  if (s != StoreStatus::kOk) return Result::failure(status_text(s));
  *out = QueueMonitor{};
  out->since_ms = activity.statistics.since_ms;
  out->put = activity.statistics.enqueued;
  out->got = activity.statistics.dequeued;
  out->high_depth = activity.statistics.high_depth;
  if (activity.oldest_descriptor.size() == sizeof(KXMD)) {
    KXMD md;
    std::memcpy(&md, activity.oldest_descriptor.data(), sizeof md);
    out->oldest_put_ms = put_time_ms(md);
  }
  return Result::success();
}

}  // namespace kxqm::admin
