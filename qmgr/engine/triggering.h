// triggering.h: trigger messages for queues whose trigger condition a put
// has made true.
//
// The condition is judged on the queue as the put left it (its depth
// counts messages put under a unit of work not yet committed): with
// trigger type first, the depth went from 0 to 1 and no handle has the
// queue open for input; with depth, the depth reached the trigger depth,
// nobody has it open for input, and trigger control is then switched off
// (once, whoever wins the race); with every, each message triggers.  The
// message must have at least the queue's trigger message priority, and the
// queue must name an existing process and local initiation queue.  The
// trigger message joins the put's unit of work, so a put under syncpoint
// triggers when it is committed and not at all when it is backed out.  A
// trigger message that the initiation queue refuses goes to the
// dead-letter queue.
#pragma once

#include <cstdint>

#include "store/store.h"

namespace kxqm {

void trigger_if_due(StoreSession& session, const QmgrDefinition& qmgr, std::int64_t queue_id,
                    const PutResult& put, std::int64_t owner);

}  // namespace kxqm
