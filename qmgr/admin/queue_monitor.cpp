// queue_monitor.cpp: what kxqm show and watch report of a queue's
// activity: messages put and got since the counters were last reset, and
// how long the oldest message has waited, read from the store without
// changing anything.
#include <cstring>
#include <ctime>

#include "admin/admin.h"
#include "admin/admin_text.h"
#include "kxic.h"

namespace kxqm::admin {

namespace {

// A descriptor's put date "YYYYMMDD" and time "HHMMSSTH" (UTC) as
// milliseconds since the epoch; 0 when they do not read as such.
std::int64_t put_time_ms(const KXMD& md) {
  int digits[16];
  for (int i = 0; i < 16; ++i) {
    const char c = i < 8 ? md.PutDate[i] : md.PutTime[i - 8];
    if (c < '0' || c > '9') return 0;
    digits[i] = c - '0';
  }
  auto number = [&](int at, int width) {
    int v = 0;
    for (int i = at; i < at + width; ++i) v = v * 10 + digits[i];
    return v;
  };
  std::tm tm{};
  tm.tm_year = number(0, 4) - 1900;
  tm.tm_mon = number(4, 2) - 1;
  tm.tm_mday = number(6, 2);
  tm.tm_hour = number(8, 2);
  tm.tm_min = number(10, 2);
  tm.tm_sec = number(12, 2);
  const std::time_t seconds = timegm(&tm);
  if (seconds == static_cast<std::time_t>(-1)) return 0;
  return static_cast<std::int64_t>(seconds) * 1000 + number(14, 2) * 10;
}

}  // namespace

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
