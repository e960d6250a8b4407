// package_mutex.cpp: the package mutex over a POSIX error-checking mutex.
#include "objects/package_mutex.h"

#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <ctime>

namespace zolka {

namespace {
struct MutexState {
  pthread_mutex_t mutex;
  std::atomic<bool> lock_alive{true};
  std::atomic<bool> mutex_alive{true};
  MutexState() {
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_ERRORCHECK);
    pthread_mutex_init(&mutex, &attributes);
    pthread_mutexattr_destroy(&attributes);
  }
};

// Made when the module is loaded (see the constructor below); reached
// through a function-local static so that every thread is ordered after its
// construction, whichever thread loaded the module.
MutexState& state() {
  static MutexState the_state;
  return the_state;
}
PackageMutex the_package_mutex;

__attribute__((constructor)) void make_package_mutex() {
  state();
}
}  // namespace

PackageMutex& package_mutex() {
  return the_package_mutex;
}

bool PackageMutex::acquire(unsigned timeout_ms, unsigned long* error) {
  if (!state().lock_alive.load() || !state().mutex_alive.load()) {
    *error = EINVAL;
    return false;
  }
  timespec deadline;
  clock_gettime(CLOCK_REALTIME, &deadline);
  deadline.tv_sec += timeout_ms / 1000;
  deadline.tv_nsec += static_cast<long>(timeout_ms % 1000) * 1000000L;
  if (deadline.tv_nsec >= 1000000000L) {
    deadline.tv_sec += 1;
    deadline.tv_nsec -= 1000000000L;
  }
  int rc = pthread_mutex_timedlock(&state().mutex, &deadline);
  *error = static_cast<unsigned long>(rc);
  return rc == 0;
}

bool PackageMutex::release(unsigned long* error) {
  int rc = pthread_mutex_unlock(&state().mutex);
  *error = static_cast<unsigned long>(rc);
  return rc == 0;
}

void PackageMutex::destroy_lock() {
  state().lock_alive.store(false);
}
void PackageMutex::destroy_mutex() {
  state().mutex_alive.store(false);
}

void PackageMutex::recreate() {
  state().mutex_alive.store(true);
  state().lock_alive.store(true);
}

unsigned long PackageMutex::lock_identity() const {
  return reinterpret_cast<unsigned long>(&the_package_mutex);
}

}  // namespace zolka
