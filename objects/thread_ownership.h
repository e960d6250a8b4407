// thread_ownership.h: binding records of the object table to the calling
// thread.  Trace category "TR".
#pragma once

#include <cstdint>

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

}  // namespace zolka
