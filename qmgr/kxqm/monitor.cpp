// monitor.cpp: activity figures of a queue from the store's counters.
#include "monitor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace kxqm::tool {

namespace {

// Turns a queue's put and got counters into totals, rates per second and the age of the oldest
// message, and formats ages and rates as short text. Both activity functions start from counts,
// which copies the totals and picks when counting began, and then add rates through per_second.
// One divides by the time since counting began, the other by the time between two readings. A rate
// is absent when no time has passed, so nothing divides by zero.
std::optional<double> per_second(std::int64_t count, std::int64_t elapsed_ms) {
  if (elapsed_ms <= 0) return std::nullopt;
  // The product over milliseconds is in hundredths per second, which rounds to two decimals: 7 in
  // 3000 ms gives 233.33, then 233, then 2.33.
  return std::round(static_cast<double>(count) * 100000.0 / static_cast<double>(elapsed_ms)) /
         100.0;
}

Activity counts(const admin::QueueMonitor& m, std::int64_t created_ms, std::int64_t now_ms) {
  Activity a;
  a.put = m.put;
  a.got = m.got;
  a.counted_since_ms = m.since_ms > 0 ? m.since_ms : created_ms;
  // An oldest put stamped later than now_ms counts as age 0, not a negative age.
  if (m.oldest_put_ms > 0) a.oldest_age_ms = std::max<std::int64_t>(0, now_ms - m.oldest_put_ms);
  return a;
}

}  // namespace

Activity activity_since_reset(const admin::QueueMonitor& m, std::int64_t created_ms,
                              std::int64_t now_ms) {
  Activity a = counts(m, created_ms, now_ms);
  // With no reset time and a creation time of -1 there is no span to divide by, so both rates stay
  // empty.
  if (a.counted_since_ms > 0) {
    a.put_rate = per_second(a.put, now_ms - a.counted_since_ms);
    a.got_rate = per_second(a.got, now_ms - a.counted_since_ms);
  }
  return a;
}

Activity activity_between(const admin::QueueMonitor& before, std::int64_t before_ms,
                          const admin::QueueMonitor& now, std::int64_t created_ms,
                          std::int64_t now_ms) {
  Activity a = counts(now, created_ms, now_ms);
  // A reset in between starts the counters again: what they hold now came since.
  const bool reset =
      now.since_ms != before.since_ms || now.put < before.put || now.got < before.got;
  a.put_rate = per_second(reset ? now.put : now.put - before.put, now_ms - before_ms);
  a.got_rate = per_second(reset ? now.got : now.got - before.got, now_ms - before_ms);
  return a;
}

std::string age_text(std::int64_t ms) {
  // Fractions are dropped, not rounded: 59999 ms is "59s", and 7500000 ms is 7500 s, shown as
  // "2h05m".
  const std::int64_t s = ms / 1000;
  char buf[32];
  if (s < 60)
    std::snprintf(buf, sizeof buf, "%llds", static_cast<long long>(s));
  else if (s < 3600)
    std::snprintf(buf, sizeof buf, "%lldm%02llds", static_cast<long long>(s / 60),
                  static_cast<long long>(s % 60));
  else if (s < 86400)
    std::snprintf(buf, sizeof buf, "%lldh%02lldm", static_cast<long long>(s / 3600),
                  static_cast<long long>(s % 3600 / 60));
  else
    std::snprintf(buf, sizeof buf, "%lldd%02lldh", static_cast<long long>(s / 86400),
                  static_cast<long long>(s % 86400 / 3600));
  return buf;
}

std::string rate_text(const std::optional<double>& rate) {
  if (!rate) return "-";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", *rate);
  return buf;
}

}  // namespace kxqm::tool
