// open_close.cpp: ZOLKAOPEN and ZOLKACLOSE: opening an object on the
// thread's connection, handing its record number to the script as the
// handle, and closing it again.
//
// A plain object name (no trailing period) longer than a queue name can be
// is refused with -11 before anything else happens: cutting it to 48
// characters could open a different queue than the script named.
#include <cstdio>
#include <cstring>

#include "core/frame.h"
#include "core/number.h"
#include "core/trace.h"
#include "core/var_name.h"
#include "core/variables.h"
#include "objects/handle_checks.h"
#include "objects/object_functions.h"
#include "objects/package_lock.h"
#include "objects/queue_object.h"
#include "objects/thread_ownership.h"
#include "records/record_layout.h"
#include "records/stem_converters.h"

namespace zolka {
namespace {

constexpr ArgSpec kOpenArgs[] = {
    {"Null Input OD/Qname", "Zero length Input OD/Qname", "viodesc",
     "the name of an object descriptor stem (ending in a period), or the name of a queue",
     ArgRole::kRecordIn, &kObjectDescriptorLayout},
    {"Null options", "Zero length options", "dopts", "the open options: a sum of KXOO_ values",
     ArgRole::kNumber},
    {"Null handle name", "Zero length handle name", "vhandle",
     "the name of the variable that receives the handle", ArgRole::kVariable},
    {"Null Output OD", "Zero length Output OD", "voodesc",
     "the name of the stem that receives the object descriptor", ArgRole::kRecordOut,
     &kObjectDescriptorLayout},
};
constexpr FailureSpec kObjectNameTooLong = {
    -11, "Object name too long", "a queue name (no final period) longer than 48 characters"};
constexpr FailureSpec kNoRecordToOpen = {
    -10, "No available Q objects",
    "all 100 object records of the process are taken by connections and open objects"};
constexpr FailureSpec kHandleNotSettable = {
    -12, "Handle variable cannot be set",
    "the name given for the handle is not one a variable can have (such as 1x or a b); the "
    "object is closed again and its record given back"};
constexpr const FailureSpec* kOpenFailures[] = {
    &kObjectNameTooLong, &kMutexAcquisitionFailed, &kNoRecordToOpen,
    &kHandleNotSettable, &kMutexReleaseFailed,
};

constexpr ArgSpec kCloseArgs[] = {
    {"Null handle", "Zero length handle", "dhandle", "the handle of the object to close",
     ArgRole::kHandle},
    {"Null options", "Zero length options", "dopts", "the close options: a sum of KXCO_ values",
     ArgRole::kNumber},
};
constexpr FailureSpec kCloseOutOfRange = handle_out_of_range(-6);
constexpr FailureSpec kCloseInvalid = invalid_handle(-7);
constexpr const FailureSpec* kCloseFailures[] = {
    &kCloseOutOfRange,        &kCloseInvalid,       &kHandleNotOwned,
    &kMutexAcquisitionFailed, &kMutexReleaseFailed,
};

void open_object(Call& call);
void close_object(Call& call);

}  // namespace

constexpr FunctionSpec kOpenSpec = {
    .name = "ZOLKAOPEN",
    .trace_name = "ZOLKAopen",
    .category = "OPEN",
    .args = kOpenArgs,
    .argument_trace = ArgumentTrace::kInOrder,
    .needs_connection = true,
    .failures = kOpenFailures,
    .work = open_object,
};
constexpr FunctionSpec kCloseSpec = {
    .name = "ZOLKACLOSE",
    .trace_name = "ZOLKAclose",
    .category = "CLOSE",
    .args = kCloseArgs,
    .argument_trace = ArgumentTrace::kReversed,
    .needs_connection = true,
    .failures = kCloseFailures,
    .work = close_object,
};
static_assert(is_complete_declaration(kOpenSpec) && is_complete_declaration(kCloseSpec));

namespace {

constexpr size_t kObjectNameLength = sizeof(KXOD{}.ObjectName);

bool is_plain_name(const RXSTRING& arg) {
  const size_t length = text_length(arg);
  return length == 0 || arg.strptr[length - 1] != '.';
}

// Whether a script could read a variable of this name: a symbol that starts
// with a digit or a period is a constant, whatever the interpreter lets a
// caller set under it.  Other bad names the interpreter refuses itself.
bool names_a_variable(const RXSTRING& name) {
  const char first = name.strptr[0];
  return !(first >= '0' && first <= '9') && first != '.';
}

// The record an open uses: the thread's first connected record without an
// object, else the first free record; 0 when there is none.
int choose_record(const Call& call, KXHCONN connection) {
  for (int number = kFirstHandle; number <= kLastHandle; ++number) {
    const QueueObject& record = queue_object(number);
    if (record.connection_handle == connection && record.object_handle == 0) {
      call.trace() << "Selected QH Object " << number << " ";
      return number;
    }
  }
  for (int number = kFirstHandle; number <= kLastHandle; ++number) {
    if (queue_object(number).is_free()) {
      call.trace() << "Selected Empty Object " << number << " ";
      return number;
    }
  }
  return 0;
}

void open_object(Call& call) {
  const RXSTRING& descriptor_arg = call.arg(0);
  if (is_plain_name(descriptor_arg) && text_length(descriptor_arg) > kObjectNameLength) {
    call.fail(kObjectNameTooLong);
    return;
  }
  KXOD od;
  read_record(call, 0, &od);
  const KXLONG options = call.number(1);

  bool held = take_package_mutex(call);
  if (!held) return;
  call.trace() << "Getting the QMH ";
  const KXHCONN connection = isthreadconn();
  call.trace() << "Obtained the QMH ";
  const int chosen = choose_record(call, connection);
  if (chosen == 0) {
    call.fail(kNoRecordToOpen);
  } else {
    QueueObject& record = queue_object(chosen);
    const bool was_free = record.is_free();
    if (was_free) {
      record.connection_handle = connection;
      record.owner_thread.store(getthreadid());
    }
    record.open_call(&od, options);
    call.client_result(record.completion_code, record.reason_code);
    if (record.object_handle != 0) {
      char handle_text[16];
      const int length = std::snprintf(handle_text, sizeof handle_text, "%d", chosen);
      const RXSTRING& handle_name = call.arg(2);
      if (names_a_variable(handle_name) && put_var(handle_name.strptr, handle_name.strlength,
                                                   handle_text, static_cast<size_t>(length))) {
        write_record(call, 3, od);
      } else {
        // A script that never gets the handle could never close the
        // object: close it now and give the record back as it was.
        record.close_call(KXCO_NONE);
        if (was_free) {
          record.connection_handle = 0;
          record.owner_thread.store(0);
        }
        call.replace_with_failure(kHandleNotSettable);
      }
    }
  }
  release_package_mutex(call, held);
}

void close_object(Call& call) {
  const KXLONG options = call.number(1);
  QueueObject* record = checked_record(call, call.number(0), kCloseOutOfRange, kCloseInvalid);
  if (record == nullptr) return;
  bool held = take_package_mutex(call);
  if (!held) return;
  record->close_call(options);
  call.client_result(record->completion_code, record->reason_code);
  release_package_mutex(call, held);
}

}  // namespace
}  // namespace zolka
