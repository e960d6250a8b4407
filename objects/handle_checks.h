// handle_checks.h: what the object functions share: the argument trace
// lines and the check of a handle a script passed back.
#pragma once

#include "core/frame.h"
#include "objects/queue_object.h"

namespace zolka {

// Writes one line: `label` followed by the text of argument `index`.
void trace_argument(const Call& call, const char* label, size_t index);

// The handle text of argument `index` as a record number.
int32_t handle_number(const Call& call, size_t index);

// The record a handle names, when the handle is in range (else
// `out_of_range_code` "Handle out of range"), has an open object (else
// `invalid_code` "Invalid handle") and belongs to the calling thread (else
// -97).  nullptr when a check failed or an earlier failure was decided.
QueueObject* checked_record(Call& call, int32_t number, int32_t out_of_range_code,
                            int32_t invalid_code);

}  // namespace zolka
