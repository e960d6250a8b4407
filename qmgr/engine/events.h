// events.h: event messages, put on the queue manager's event queues when
// its switches for them are on.
//
// Queue-manager events (inhibited gets and puts, unknown object names,
// alias queues without a usable base, remote queue problems) go to
// KX.QMGR.EVENT, performance events (queue full, depth high and low,
// service interval high and OK) to KX.PERFM.EVENT, channel events to
// KX.CHANNEL.EVENT.  Reporting never changes the outcome of the call that
// caused it: an event that cannot be put is dropped.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "kxic.h"
#include "store/store.h"

namespace kxqm {

// A get (KXRC_GET_INHIBITED) or put (KXRC_PUT_INHIBITED) refused by queue.
void report_inhibited(StoreSession& session, KXLONG reason, std::string_view queue);
// An open of a name that no object has (object_qmgr: the queue manager named
// in the object descriptor, if any).
void report_unknown_object(StoreSession& session, std::string_view queue,
                           std::string_view object_qmgr);
// An open of alias queue alias whose base queue base does not exist
// (KXRC_UNKNOWN_ALIAS_BASE_Q), or is of a type that cannot be a base
// (KXRC_ALIAS_BASE_Q_TYPE_ERROR, with that type).
void report_alias_base(StoreSession& session, KXLONG reason, std::string_view alias,
                       std::string_view base, std::optional<KXLONG> base_type);
// A remote queue or queue manager that could not be resolved to a usable
// transmission queue.
void report_remote_problem(StoreSession& session, KXLONG reason, std::string_view queue,
                           std::string_view xmit_queue);
// Queue full, depth high or depth low, service interval high or OK (the
// reason says which); starts the queue's statistics again, as the event
// reports them.
void report_performance(StoreSession& session, KXLONG reason, std::int64_t queue_id,
                        std::string_view queue);
// A channel started, or stopped (qualifier KXRQ_CHANNEL_STOPPED_OK or
// _ERROR, and the reason of the error).
void report_channel_started(StoreSession& session, std::string_view channel,
                            std::string_view xmit_queue, std::string_view connection);
void report_channel_stopped(StoreSession& session, std::string_view channel,
                            std::string_view xmit_queue, std::string_view connection,
                            KXLONG qualifier, KXLONG error);

}  // namespace kxqm
