// package_mutex.h: the one process-wide mutex that guards the binding of
// object-table records to connections and threads.
//
// The mutex exists from the loading of the module.  ZOLKATERM "destroys" the
// lock and the mutex without waiting for calls in progress on other threads;
// to make that safe, the underlying operating-system mutex is never freed:
// destruction only makes acquisitions fail (EINVAL), and ZOLKAINIT makes the
// mutex usable again.  A call that took the mutex before ZOLKATERM can still
// release it.
#pragma once

namespace zolka {

class PackageMutex {
 public:
  // Waits at most `timeout_ms` milliseconds.  True when obtained; otherwise
  // *error holds the operating system's error code (ETIMEDOUT, EINVAL...).
  bool acquire(unsigned timeout_ms, unsigned long* error);
  // True when released; otherwise *error holds the system's error code.
  bool release(unsigned long* error);

  void destroy_lock();
  void destroy_mutex();
  // Makes a destroyed mutex usable again (ZOLKAINIT).
  void recreate();

  // The identity shown in trace lines and failure texts: the lock's address.
  unsigned long lock_identity() const;
};

PackageMutex& package_mutex();

// The longest wait for the package mutex.
inline constexpr unsigned kPackageMutexTimeoutMs = 30000;

}  // namespace zolka
