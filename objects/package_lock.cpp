// package_lock.cpp: the mutex procedures of the connecting and opening
// functions, traced in the calling function's category.
#include "objects/package_lock.h"

#include "core/trace.h"
#include "objects/package_mutex.h"

namespace zolka {

namespace {
void trace_identity(const char* category, const char* text, unsigned long identity) {
  TraceLine line(category);
  line << text;
  line.address(reinterpret_cast<const void*>(identity));
  line << " ";
}
}  // namespace

bool take_package_mutex(Call& call) {
  const char* category = call.spec().category;
  PackageMutex& mutex = package_mutex();
  trace_identity(category, "Acquiring the Mutex ", mutex.lock_identity());
  unsigned long error = 0;
  const bool obtained = mutex.acquire(kPackageMutexTimeoutMs, &error);
  TraceLine(category) << "Mutex Acquisition rc " << (obtained ? 1 : 0) << " (F0 T1) ";
  if (obtained) {
    TraceLine(category) << "Now in Critical Section ";
  } else {
    call.fail(kMutexAcquisitionFailed, mutex.lock_identity(), error);
  }
  return obtained;
}

void release_package_mutex(Call& call, bool& held) {
  if (!held) return;
  const char* category = call.spec().category;
  PackageMutex& mutex = package_mutex();
  trace_identity(category, "Releasing the Mutex ", mutex.lock_identity());
  unsigned long error = 0;
  const bool released = mutex.release(&error);
  TraceLine(category) << "Mutex Release rc " << (released ? 1 : 0) << " (F0 T1) ";
  held = false;
  if (released) {
    TraceLine(category) << "Now left Critical Section ";
  } else {
    call.replace_with_failure(kMutexReleaseFailed, mutex.lock_identity(), error);
  }
}

}  // namespace zolka
