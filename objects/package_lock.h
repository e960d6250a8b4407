// package_lock.h: taking and releasing the package mutex inside a function,
// with the trace lines and failure results that go with it.
#pragma once

#include "core/frame.h"

namespace zolka {

// The failures of the functions that take the mutex (ZOLKACONN, ZOLKADISC,
// ZOLKAOPEN, ZOLKACLOSE).  The numbers are the lock's identity and the
// system's error code.
inline constexpr FailureSpec kMutexAcquisitionFailed = {
    -96, "Mutex %lu Acquisition failed rc %lu ",
    "the package mutex was not obtained within 30 seconds, or ZOLKATERM has retired it; the "
    "numbers are the lock's identity and the system's error code"};
inline constexpr FailureSpec kMutexReleaseFailed = {
    -95, "Mutex %lu Release failed rc %lu ",
    "the package mutex could not be released (numbers as for -96); this replaces the outcome of "
    "a call already made"};

// Waits for the package mutex (at most 30 seconds).  True when obtained;
// otherwise the call's outcome becomes kMutexAcquisitionFailed.
bool take_package_mutex(Call& call);

// Releases the mutex when `held`; a failed release replaces the call's
// outcome with kMutexReleaseFailed.  `held` becomes false.
void release_package_mutex(Call& call, bool& held);

}  // namespace zolka
