// package_lock.h: taking and releasing the package mutex inside a function,
// with the trace lines and failure results that go with it.
#pragma once

#include "core/frame.h"

namespace zolka {

// Waits for the package mutex (at most 30 seconds).  True when obtained;
// otherwise the call's outcome becomes -96 with the lock's identity and the
// system's error code.
bool take_package_mutex(Call& call);

// Releases the mutex when `held`; a failed release replaces the call's
// outcome with -95.  `held` becomes false.
void release_package_mutex(Call& call, bool& held);

}  // namespace zolka
