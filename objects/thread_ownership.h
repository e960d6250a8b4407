// thread_ownership.h: binding records of the object table to the calling
// thread, and what the table answers the frame about the thread's
// connection.  Trace category "TR".
#pragma once

#include <cstdint>

#include "core/frame.h"
#include "kxic.h"
#include "objects/queue_object.h"

namespace zolka {

// The calling thread's operating-system identifier (never 0).
uint32_t getthreadid();

// 1 when the record's owner thread is the calling thread, else 0.
int iscurrthread(const QueueObject& record);

// The same test without trace lines, safe on any record without the package
// mutex: only the owner field is read.
bool owned_by_caller(const QueueObject& record);

// The connection handle of the lowest-numbered record (1 to 100) owned by
// the calling thread, or 0 when it owns none: non-zero means connected.
KXHCONN isthreadconn();

// The name of the queue manager of the calling thread's connection, blank
// padded; all blanks when it has none.  Reads only the thread's own records.
void thread_queue_manager(const Call& call, char (&name)[KX_Q_MGR_NAME_LENGTH]);

// The two together, as the package hands them to the frame.
inline constexpr ThreadConnection kThreadConnection = {isthreadconn, thread_queue_manager};

}  // namespace zolka
