// package_lock.cpp: the mutex procedures of the connecting and opening
// functions, traced in the calling function's category.
#include "objects/package_lock.h"

#include "core/trace.h"
#include "objects/package_mutex.h"

namespace zolka {

namespace {
void trace_identity(const Call& call, const char* text, unsigned long identity) {
  TraceLine line = call.trace();
  line << text;
  line.address(reinterpret_cast<const void*>(identity));
  line << " ";
}
}  // namespace

bool take_package_mutex(Call& call) {
  PackageMutex& mutex = package_mutex();
  trace_identity(call, "Acquiring the Mutex ", mutex.lock_identity());
  unsigned long error = 0;
  const bool obtained = mutex.acquire(kPackageMutexTimeoutMs, &error);
  call.trace() << "Mutex Acquisition rc " << (obtained ? 1 : 0) << " (F0 T1) ";
  if (obtained) {
    call.trace() << "Now in Critical Section ";
  } else {
    // The failure text has two %lu places, so the identity goes first and the system's code
    // second.
    call.fail(kMutexAcquisitionFailed, mutex.lock_identity(), error);
  }
  return obtained;
}

void release_package_mutex(Call& call, bool& held) {
  // With held false this does nothing, so a caller may pass the flag on without testing it first.
  if (!held) return;
  PackageMutex& mutex = package_mutex();
  trace_identity(call, "Releasing the Mutex ", mutex.lock_identity());
  unsigned long error = 0;
  const bool released = mutex.release(&error);
  call.trace() << "Mutex Release rc " << (released ? 1 : 0) << " (F0 T1) ";
  // Cleared before the result is looked at: after a failed release, a second call with the same
  // flag does not unlock again.
  held = false;
  if (released) {
    call.trace() << "Now left Critical Section ";
  } else {
    // open_object and close_object have already stored the client's codes by this point, hence
    // replace_with_failure where the acquisition uses fail.
    call.replace_with_failure(kMutexReleaseFailed, mutex.lock_identity(), error);
  }
}

}  // namespace zolka
