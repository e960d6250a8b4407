// handle_checks.cpp: argument trace lines and handle checks (see handle_checks.h).
#include "objects/handle_checks.h"

#include <string_view>

#include "core/number.h"
#include "core/trace.h"
#include "objects/thread_ownership.h"

namespace zolka {

void trace_argument(const Call& call, size_t index) {
  constexpr size_t kColumns = kLongestArgName + 1;
  const std::string_view name = call.spec().args[index].name;
  const RXSTRING& arg = call.arg(index);
  TraceLine line(call.spec().category);
  line << name << std::string_view("        ", kColumns - name.size());
  line.text_until_nul(arg.strptr, arg.strlength);
}

int32_t handle_number(const Call& call, size_t index) {
  const RXSTRING& arg = call.arg(index);
  return parse_number(arg.strptr, arg.strlength);
}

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
