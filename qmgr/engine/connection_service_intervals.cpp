// connection_service_intervals.cpp: queue service interval events.
//
// A queue's service interval (KXIA_Q_SERVICE_INTERVAL, milliseconds) is
// how long a message may wait on it for a getter.  With the queue
// manager's performance events on, a queue whose KXIA_Q_SERVICE_INTERVAL_
// EVENT is KXQSIE_HIGH reports "service interval high" once a message has
// waited on it longer than the interval, and the setting becomes
// KXQSIE_OK; a queue set to KXQSIE_OK reports "service interval OK" when a
// get takes a message that waited no longer than the interval, and the
// setting becomes KXQSIE_HIGH again.  How long a message has waited is
// counted from its put time.
//
// The queue manager has no process of its own to watch the clock, so the
// connections that use it do: a put looks at the oldest message of its
// queue, a get at the message it took, and a connection waiting in a get
// looks at every queue watching for "high" whenever one may have come due
// (and at least every wait slice).  Of connections that see the same
// moment, the one that switches the setting reports it.
#include <algorithm>
#include <cstring>

#include "engine/clock.h"
#include "engine/connection.h"
#include "engine/events.h"
#include "engine/message_context.h"

namespace kxqm {

namespace {

// How long ago a message described by descriptor was put; nullopt when
// the descriptor does not say.
std::optional<std::int64_t> waited_ms(std::span<const std::uint8_t> descriptor) {
  if (descriptor.size() != sizeof(KXMD)) return std::nullopt;
  KXMD md;
  std::memcpy(&md, descriptor.data(), sizeof md);
  const std::int64_t put = put_time_ms(md);
  if (put == 0) return std::nullopt;
  return now_ms() - put;
}

}  // namespace

void Connection::service_interval_event(std::int64_t queue_id, std::string_view queue,
                                        std::int32_t from, std::int32_t to, KXLONG reason) {
  QmgrDefinition current;
  if (session_->read_qmgr(&current) != StoreStatus::kOk ||
      current.get(QmgrInt::kPerformanceEvent) != KXEVR_ENABLED)
    return;
  bool changed = false;
  if (session_->change_queue_int_if(queue_id, QueueInt::kServiceIntervalEvent, from, to,
                                    &changed) != StoreStatus::kOk ||
      !changed)
    return;
  report_performance(*session_, reason, queue_id, queue);
}

std::optional<std::int64_t> Connection::service_interval_due(const QueueDefinition& q) {
  QueueActivity activity;
  if (session_->read_activity(q.id, &activity) != StoreStatus::kOk) return std::nullopt;
  const auto waited = waited_ms(activity.oldest_descriptor);
  if (!waited) return std::nullopt;
  const std::int64_t left = q.get(QueueInt::kServiceInterval) - *waited;
  if (left < 0) {
    service_interval_event(q.id, q.name, KXQSIE_HIGH, KXQSIE_OK, KXRC_Q_SERVICE_INTERVAL_HIGH);
    return std::nullopt;
  }
  return left;
}

void Connection::service_interval_after_put(const ObjectHandle& handle, const PutResult& stored) {
  if (stored.service_interval_event != KXQSIE_HIGH) return;
  QueueDefinition q;
  if (session_->read_queue(handle.queue_id, &q) != StoreStatus::kOk) return;
  service_interval_due(q);
}

void Connection::service_interval_after_get(const ObjectHandle& handle, const FoundMessage& found) {
  const std::int32_t setting = found.service_interval_event;
  if (setting != KXQSIE_HIGH && setting != KXQSIE_OK) return;
  const auto waited = waited_ms(found.descriptor);
  if (!waited) return;
  const bool within = *waited <= found.service_interval;
  if (setting == KXQSIE_OK && within)
    service_interval_event(handle.queue_id, handle.name, KXQSIE_OK, KXQSIE_HIGH,
                           KXRC_Q_SERVICE_INTERVAL_OK);
  if (setting == KXQSIE_HIGH && !within)
    service_interval_event(handle.queue_id, handle.name, KXQSIE_HIGH, KXQSIE_OK,
                           KXRC_Q_SERVICE_INTERVAL_HIGH);
}

std::chrono::milliseconds Connection::watch_service_intervals(std::chrono::milliseconds longest) {
  const auto now = std::chrono::steady_clock::now();
  if (now < next_service_watch_)
    return std::min(longest,
                    std::chrono::ceil<std::chrono::milliseconds>(next_service_watch_ - now));
  std::chrono::milliseconds next = longest;
  QmgrDefinition current;
  std::vector<QueueDefinition> queues;
  if (session_->read_qmgr(&current) == StoreStatus::kOk &&
      current.get(QmgrInt::kPerformanceEvent) == KXEVR_ENABLED &&
      session_->list_queues(&queues) == StoreStatus::kOk) {
    for (const QueueDefinition& q : queues) {
      if (q.get(QueueInt::kQueueType) != KXQT_LOCAL ||
          q.get(QueueInt::kServiceIntervalEvent) != KXQSIE_HIGH || q.current_depth == 0)
        continue;
      if (auto left = service_interval_due(q))
        next = std::min(next, std::chrono::milliseconds(*left + 1));
    }
  }
  next_service_watch_ = now + next;
  return next;
}

}  // namespace kxqm
