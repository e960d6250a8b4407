// handle_checks.h: what the object functions share: the check of a handle
// a script passed back, and the failures that check reports.
#pragma once

#include "core/frame.h"
#include "objects/queue_object.h"

namespace zolka {

// A handle whose object another thread opened, in every object function.
inline constexpr FailureSpec kHandleNotOwned = {
    -97, "Handle not owned by current thread ",
    "the handle names an object that another thread opened"};

// The same two texts in every object function, each under the function's
// own code.
constexpr FailureSpec handle_out_of_range(int32_t code) {
  return {code, "Handle out of range", "the handle is not a number from 1 to 100"};
}
constexpr FailureSpec invalid_handle(int32_t code) {
  return {code, "Invalid handle", "no object is open under that handle"};
}

// The record a handle names, when the handle is in range (else
// `out_of_range`), has an open object (else `invalid`) and belongs to the
// calling thread (else kHandleNotOwned).  A record of another thread is
// refused as not owned whether or not it has an object open: its object
// handle is not read, since that thread may be changing it.  nullptr when
// a check failed or an earlier failure was decided.
QueueObject* checked_record(Call& call, int32_t number, const FailureSpec& out_of_range,
                            const FailureSpec& invalid);

}  // namespace zolka
