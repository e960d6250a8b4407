// events.cpp: building and putting event messages (see events.h).
#include "engine/events.h"

#include <optional>

#include "engine/clock.h"
#include "engine/defaults.h"
#include "engine/message_formats.h"
#include "engine/names.h"
#include "engine/process_identity.h"
#include "engine/stored_message.h"

namespace kxqm {

namespace {

// Names travel blank-padded to their field width, as in the records.
std::string padded(std::string_view name, std::size_t width = kNameLength) {
  // Longer names are cut and shorter ones filled: at width 5, "ABCDEFG" gives "ABCDE" and "ABC"
  // gives "ABC" plus two blanks. An empty name becomes all blanks, which is why optional names are
  // tested before they are padded.
  std::string s(name.substr(0, width));
  s.resize(width, ' ');
  return s;
}

// The queue manager's definition, if its switch for events of this kind is on.
std::optional<QmgrDefinition> enabled(StoreSession& session, QmgrInt switch_attribute) {
  // The definition is read anew for each event, so no switch state is kept here. A failed read
  // counts as switched off.
  QmgrDefinition qmgr;
  if (session.read_qmgr(&qmgr) != StoreStatus::kOk) return std::nullopt;
  if (qmgr.get(switch_attribute) != KXEVR_ENABLED) return std::nullopt;
  return qmgr;
}

// Events are best effort: if the event queue cannot be found or the put fails, the event is
// dropped and the caller is not told, so reporting cannot change the result of the call that led
// to it.
void put_event(StoreSession& session, std::string_view event_queue, const QmgrDefinition& qmgr,
               const EventMessage& event) {
  QueueDefinition queue;
  if (session.find_queue(event_queue, &queue) != StoreStatus::kOk) return;
  KXMD md = system_descriptor(KXFMT_EVENT, qmgr.name);
  PutResult ignored;
  // Owner 0 puts the event at once, outside any unit of work of the application, so it stays even
  // if that work is backed out.
  session.put_message(stored_message(queue.id, md, event.bytes(), 0), &ignored);
}

}  // namespace

// The switch is tested before anything is built, so a disabled event costs only the read of the
// definition. The reports below follow the same order.
void report_inhibited(StoreSession& session, KXLONG reason, std::string_view queue) {
  auto qmgr = enabled(session, QmgrInt::kInhibitEvent);
  if (!qmgr) return;
  EventMessage e(KXCMD_Q_MGR_EVENT, reason);
  e.string(KXCA_Q_MGR_NAME, padded(qmgr->name))
      .string(KXCA_Q_NAME, padded(queue))
      .integer(KXIA_APPL_TYPE, KXAT_DEFAULT)
      .string(KXCACF_APPL_NAME, padded(program_name(), KX_APPL_NAME_LENGTH));
  put_event(session, kQmgrEventQueue, *qmgr, e);
}

void report_unknown_object(StoreSession& session, std::string_view queue,
                           std::string_view object_qmgr) {
  auto qmgr = enabled(session, QmgrInt::kLocalEvent);
  if (!qmgr) return;
  EventMessage e(KXCMD_Q_MGR_EVENT, KXRC_UNKNOWN_OBJECT_NAME);
  e.string(KXCA_Q_MGR_NAME, padded(qmgr->name))
      .string(KXCA_Q_NAME, padded(queue))
      .integer(KXIA_APPL_TYPE, KXAT_DEFAULT)
      .string(KXCACF_APPL_NAME, padded(program_name(), KX_APPL_NAME_LENGTH));
  // The field is left out, not sent blank, when the name was not qualified; resolve_queue passes
  // an empty one for its local lookups.
  if (!object_qmgr.empty()) e.string(KXCACF_OBJECT_Q_MGR_NAME, padded(object_qmgr));
  put_event(session, kQmgrEventQueue, *qmgr, e);
}

void report_alias_base(StoreSession& session, KXLONG reason, std::string_view alias,
                       std::string_view base, std::optional<KXLONG> base_type) {
  auto qmgr = enabled(session, QmgrInt::kLocalEvent);
  if (!qmgr) return;
  EventMessage e(KXCMD_Q_MGR_EVENT, reason);
  e.string(KXCA_Q_MGR_NAME, padded(qmgr->name))
      .string(KXCA_Q_NAME, padded(alias))
      .string(KXCA_BASE_Q_NAME, padded(base));
  // The type is known only when the base queue was found. resolve_queue passes nullopt for a
  // missing base, and the actual type when it is neither local nor remote.
  if (base_type) e.integer(KXIA_Q_TYPE, *base_type);
  e.integer(KXIA_APPL_TYPE, KXAT_DEFAULT)
      .string(KXCACF_APPL_NAME, padded(program_name(), KX_APPL_NAME_LENGTH));
  put_event(session, kQmgrEventQueue, *qmgr, e);
}

void report_remote_problem(StoreSession& session, KXLONG reason, std::string_view queue,
                           std::string_view xmit_queue) {
  auto qmgr = enabled(session, QmgrInt::kRemoteEvent);
  if (!qmgr) return;
  EventMessage e(KXCMD_Q_MGR_EVENT, reason);
  e.string(KXCA_Q_MGR_NAME, padded(qmgr->name)).string(KXCA_Q_NAME, padded(queue));
  // resolve_xmit_queue passes no name when neither a queue named after the remote queue manager
  // nor a default is available; for its other reasons it passes the name it tried.
  if (!xmit_queue.empty()) e.string(KXCA_XMIT_Q_NAME, padded(xmit_queue));
  e.integer(KXIA_APPL_TYPE, KXAT_DEFAULT)
      .string(KXCACF_APPL_NAME, padded(program_name(), KX_APPL_NAME_LENGTH));
  put_event(session, kQmgrEventQueue, *qmgr, e);
}

// Reporting has a side effect: it resets the queue's statistics, so each event covers the time
// since the last reset. Call it once per event.
void report_performance(StoreSession& session, KXLONG reason, std::int64_t queue_id,
                        std::string_view queue) {
  auto qmgr = enabled(session, QmgrInt::kPerformanceEvent);
  if (!qmgr) return;
  // One reading serves both as the start of the new statistics period and as the end of the one
  // reported, so the two periods meet without a gap.
  const std::int64_t now = now_ms();
  QueueStatistics stats;
  // The reset comes after the switch test, so counts go on adding up while performance events are
  // off. If it fails there are no figures to send and the event is dropped.
  if (session.reset_statistics(queue_id, now, &stats) != StoreStatus::kOk) return;
  // Without a recorded start the elapsed time becomes 0 instead of the whole time since the epoch.
  // Otherwise it is cut to whole seconds: now 125900 and since 120000 leave 5900 ms, sent as 5.
  const std::int64_t since = stats.since_ms > 0 ? stats.since_ms : now;
  EventMessage e(KXCMD_PERFM_EVENT, reason);
  e.string(KXCA_Q_MGR_NAME, padded(qmgr->name))
      .string(KXCA_BASE_Q_NAME, padded(queue))
      .integer(KXIA_TIME_SINCE_RESET, static_cast<KXLONG>((now - since) / 1000))
      .integer(KXIA_HIGH_Q_DEPTH, stats.high_depth)
      .integer(KXIA_MSG_ENQ_COUNT, stats.enqueued)
      .integer(KXIA_MSG_DEQ_COUNT, stats.dequeued);
  put_event(session, kPerfmEventQueue, *qmgr, e);
}

// Channel names have a field width of their own, while the connection name is padded or cut to
// kNameLength like a queue name.
void report_channel_started(StoreSession& session, std::string_view channel,
                            std::string_view xmit_queue, std::string_view connection) {
  auto qmgr = enabled(session, QmgrInt::kChannelEvent);
  if (!qmgr) return;
  EventMessage e(KXCMD_CHANNEL_EVENT, KXRC_CHANNEL_STARTED);
  e.string(KXCA_Q_MGR_NAME, padded(qmgr->name))
      .string(KXCACH_CHANNEL_NAME, padded(channel, KX_CHANNEL_NAME_LENGTH))
      .string(KXCACH_XMIT_Q_NAME, padded(xmit_queue))
      .string(KXCACH_CONNECTION_NAME, padded(connection));
  put_event(session, kChannelEventQueue, *qmgr, e);
}

// The event's reason is the same for every stop; what sets one apart travels in qualifier and
// error, which are both sent even when zero.
void report_channel_stopped(StoreSession& session, std::string_view channel,
                            std::string_view xmit_queue, std::string_view connection,
                            KXLONG qualifier, KXLONG error) {
  auto qmgr = enabled(session, QmgrInt::kChannelEvent);
  if (!qmgr) return;
  EventMessage e(KXCMD_CHANNEL_EVENT, KXRC_CHANNEL_STOPPED);
  e.string(KXCA_Q_MGR_NAME, padded(qmgr->name))
      .integer(KXIACF_REASON_QUALIFIER, qualifier)
      .integer(KXIACF_ERROR_IDENTIFIER, error)
      .string(KXCACH_CHANNEL_NAME, padded(channel, KX_CHANNEL_NAME_LENGTH))
      .string(KXCACH_XMIT_Q_NAME, padded(xmit_queue))
      .string(KXCACH_CONNECTION_NAME, padded(connection));
  put_event(session, kChannelEventQueue, *qmgr, e);
}

}  // namespace kxqm
