// handle_checks.cpp: the check of a handle (see handle_checks.h).
#include "objects/handle_checks.h"

#include "objects/thread_ownership.h"

namespace zolka {

QueueObject* checked_record(Call& call, int32_t number, const FailureSpec& out_of_range,
                            const FailureSpec& invalid) {
  if (!call.ok()) return nullptr;
  if (!is_valid_handle(number)) {
    call.fail(out_of_range);
    return nullptr;
  }
  QueueObject& record = queue_object(number);
  // Another thread's record may be changing under us (its open writes the
  // object handle): only its atomic owner is read until that says the
  // record is the caller's.  A record nobody owns holds no object; one
  // that another thread owns is refused as not the caller's, whatever it
  // holds.
  const bool free = record.owner_thread.load() == 0;
  if (free || (owned_by_caller(record) && record.object_handle == 0)) {
    call.fail(invalid);
    return nullptr;
  }
  if (!iscurrthread(record)) {
    call.fail(kHandleNotOwned);
    return nullptr;
  }
  return &record;
}

}  // namespace zolka
