// monitor.h: the activity figures kxqm show and watch print for a
// queue: messages put and got since the counters were last reset, the rate
// in and out, and how long the oldest message has waited.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "admin/admin.h"

namespace kxqm::tool {

struct Activity {
  std::int64_t put = 0;  // since counted_since_ms
  std::int64_t got = 0;
  std::int64_t counted_since_ms = 0;  // when counting began (last reset, or creation)
  std::optional<double> put_rate;     // messages per second
  std::optional<double> got_rate;
  std::optional<std::int64_t> oldest_age_ms;  // none when the queue holds no message
};

// The activity of a queue read now: rates are averages since counting began.
// created_ms is when the queue was made (-1 when unknown).
Activity activity_since_reset(const admin::QueueMonitor& m, std::int64_t created_ms,
                              std::int64_t now_ms);
// The activity of a queue over the time since an earlier reading: rates
// over that time (the counters may have been reset in between).
Activity activity_between(const admin::QueueMonitor& before, std::int64_t before_ms,
                          const admin::QueueMonitor& now, std::int64_t created_ms,
                          std::int64_t now_ms);

// A duration for people: "45s", "3m04s", "2h05m", "3d04h".
std::string age_text(std::int64_t ms);
// A rate for people: "12.5", or "-" when there is none.
std::string rate_text(const std::optional<double>& rate);

}  // namespace kxqm::tool
