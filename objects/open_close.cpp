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
#include "objects/package_lock.h"
#include "objects/queue_object.h"
#include "objects/thread_ownership.h"
#include "records/stem_converters.h"

namespace zolka {
namespace {

constexpr ArgSpec kOpenArgs[] = {
    {"Null Input OD/Qname", "Zero length Input OD/Qname"},
    {"Null options", "Zero length options"},
    {"Null handle name", "Zero length handle name"},
    {"Null Output OD", "Zero length Output OD"},
};
constexpr FunctionSpec kOpenSpec =
    function_spec("ZOLKAOPEN", "ZOLKAopen", "OPEN", kOpenArgs, isthreadconn);

constexpr ArgSpec kCloseArgs[] = {
    {"Null handle", "Zero length handle"},
    {"Null options", "Zero length options"},
};
constexpr FunctionSpec kCloseSpec =
    function_spec("ZOLKACLOSE", "ZOLKAclose", "CLOSE", kCloseArgs, isthreadconn);

constexpr size_t kObjectNameLength = sizeof(KXOD{}.ObjectName);

bool is_plain_name(const RXSTRING& arg) {
  const size_t length = text_length(arg);
  return length == 0 || arg.strptr[length - 1] != '.';
}

// The record an open uses: the thread's first connected record without an
// object, else the first free record; 0 when there is none.
int choose_record(KXHCONN connection) {
  for (int number = kFirstHandle; number <= kLastHandle; ++number) {
    const QueueObject& record = queue_object(number);
    if (record.connection_handle == connection && record.object_handle == 0) {
      TraceLine("OPEN") << "Selected QH Object " << number << " ";
      return number;
    }
  }
  for (int number = kFirstHandle; number <= kLastHandle; ++number) {
    if (queue_object(number).is_free()) {
      TraceLine("OPEN") << "Selected Empty Object " << number << " ";
      return number;
    }
  }
  return 0;
}

void open_object(Call& call) {
  trace_argument(call, "viodesc ", 0);
  trace_argument(call, "dopts   ", 1);
  trace_argument(call, "vhandle ", 2);
  trace_argument(call, "voodesc ", 3);
  const RXSTRING& descriptor_arg = call.arg(0);
  if (is_plain_name(descriptor_arg) && text_length(descriptor_arg) > kObjectNameLength) {
    call.fail(-11, "Object name too long");
    return;
  }
  KXOD od;
  make_od_from_stem(&od, descriptor_arg);
  const KXLONG options = parse_number(call.arg(1).strptr, call.arg(1).strlength);

  bool held = take_package_mutex(call);
  if (!held) return;
  TraceLine("OPEN") << "Getting the QMH ";
  const KXHCONN connection = isthreadconn();
  TraceLine("OPEN") << "Obtained the QMH ";
  const int chosen = choose_record(connection);
  if (chosen == 0) {
    call.fail(-10, "No available Q objects");
  } else {
    QueueObject& record = queue_object(chosen);
    if (record.is_free()) {
      record.connection_handle = connection;
      record.owner_thread.store(getthreadid());
    }
    record.open_call(&od, options);
    call.client_result(record.completion_code, record.reason_code);
    if (record.object_handle != 0) {
      char handle_text[16];
      const int length = std::snprintf(handle_text, sizeof handle_text, "%d", chosen);
      const RXSTRING& handle_name = call.arg(2);
      put_var(handle_name.strptr, handle_name.strlength, handle_text,
              static_cast<size_t>(length));
      make_stem_from_od(&od, call.arg(3));
    }
  }
  release_package_mutex(call, held);
}

void close_object(Call& call) {
  trace_argument(call, "dopts   ", 1);
  trace_argument(call, "dhandle ", 0);
  const KXLONG options = parse_number(call.arg(1).strptr, call.arg(1).strlength);
  QueueObject* record = checked_record(call, handle_number(call, 0), -6, -7);
  if (record == nullptr) return;
  bool held = take_package_mutex(call);
  if (!held) return;
  record->close_call(options);
  call.client_result(record->completion_code, record->reason_code);
  release_package_mutex(call, held);
}

}  // namespace
}  // namespace zolka

using namespace zolka;

ZOLKA_FUNCTION(ZOLKAOPEN) { return run_function(kOpenSpec, argc, argv, result, open_object); }
ZOLKA_FUNCTION(ZOLKACLOSE) { return run_function(kCloseSpec, argc, argv, result, close_object); }
