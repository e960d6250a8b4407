// handle_checks.cpp: argument trace lines and handle checks (see handle_checks.h).
#include "objects/handle_checks.h"

#include "core/number.h"
#include "core/trace.h"
#include "objects/thread_ownership.h"

namespace zolka {

void trace_argument(const Call& call, const char* label, size_t index) {
  const RXSTRING& arg = call.arg(index);
  TraceLine line(call.spec().category);
  line << label;
  line.text_until_nul(arg.strptr, arg.strlength);
}

int32_t handle_number(const Call& call, size_t index) {
  const RXSTRING& arg = call.arg(index);
  return parse_number(arg.strptr, arg.strlength);
}

QueueObject* checked_record(Call& call, int32_t number, int32_t out_of_range_code,
                            int32_t invalid_code) {
  if (!call.ok()) return nullptr;
  if (!is_valid_handle(number)) {
    call.fail(out_of_range_code, "Handle out of range");
    return nullptr;
  }
  QueueObject& record = queue_object(number);
  if (record.object_handle == 0) {
    call.fail(invalid_code, "Invalid handle");
    return nullptr;
  }
  if (!iscurrthread(record)) {
    call.fail(-97, "Handle not owned by current thread ");
    return nullptr;
  }
  return &record;
}

}  // namespace zolka
