// connect.cpp: ZOLKACONN, ZOLKADISC, ZOLKACMIT and ZOLKABACK: a thread's
// connection to a queue manager and its unit of work.
#include <cstdio>
#include <cstring>

#include "core/frame.h"
#include "core/number.h"
#include "core/trace.h"
#include "core/var_name.h"
#include "objects/object_functions.h"
#include "objects/package_lock.h"
#include "objects/queue_object.h"
#include "objects/thread_ownership.h"

namespace zolka {
namespace {

constexpr ArgSpec kConnArgs[] = {
    {"Null QM name", "Zero length QM name", "qmname",
     "the name of the queue manager to connect to, at most 48 characters", ArgRole::kText},
};
constexpr FailureSpec kNameTooLong = {-4, "QM name too long",
                                      "the queue-manager name has more than 48 characters"};
constexpr FailureSpec kAlreadyConnected = {
    -98, "Already Connected to a QM ",
    "the calling thread is connected already (disconnect first with ZOLKADISC)"};
constexpr FailureSpec kNoFreeRecord = {
    -5, "No available Q Objects",
    "all 100 object records of the process are taken by connections and open objects"};
constexpr const FailureSpec* kConnFailures[] = {
    &kNameTooLong,  &kAlreadyConnected,   &kMutexAcquisitionFailed,
    &kNoFreeRecord, &kMutexReleaseFailed,
};
constexpr const FailureSpec* kDiscFailures[] = {&kMutexAcquisitionFailed, &kMutexReleaseFailed};

void connect(Call& call);
void disconnect(Call& call);
void commit(Call& call);
void backout(Call& call);

}  // namespace

constexpr FunctionSpec kConnSpec = {
    .name = "ZOLKACONN",
    .trace_name = "ZOLKAconn",
    .category = "CONN",
    .args = kConnArgs,
    .failures = kConnFailures,
    .work = connect,
};
constexpr FunctionSpec kDiscSpec = {
    .name = "ZOLKADISC",
    .trace_name = "ZOLKAdisc",
    .category = "DISC",
    .needs_connection = true,
    .failures = kDiscFailures,
    .work = disconnect,
};
constexpr FunctionSpec kCmitSpec = {
    .name = "ZOLKACMIT",
    .trace_name = "ZOLKAcmit",
    .category = "CMIT",
    .needs_connection = true,
    .work = commit,
};
constexpr FunctionSpec kBackSpec = {
    .name = "ZOLKABACK",
    .trace_name = "ZOLKAback",
    .category = "BACK",
    .needs_connection = true,
    .work = backout,
};
static_assert(is_complete_declaration(kConnSpec) && is_complete_declaration(kDiscSpec) &&
              is_complete_declaration(kCmitSpec) && is_complete_declaration(kBackSpec));

namespace {

void connect(Call& call) {
  const RXSTRING& arg = call.arg(0);
  const size_t name_length = text_length(arg);
  if (name_length > kQueueManagerNameLength) {
    call.fail(kNameTooLong);
    return;
  }
  if (isthreadconn() != 0) {
    call.fail(kAlreadyConnected);
    return;
  }
  char name[kQueueManagerNameLength + 1] = {};
  std::memcpy(name, arg.strptr, name_length);
  call.trace() << "Requested Contact with " << name << " ";

  bool held = take_package_mutex(call);
  if (!held) return;
  call.trace() << "Finding an unused Object ";
  int chosen = 0;
  for (int number = kFirstHandle; number <= kLastHandle && chosen == 0; ++number) {
    if (queue_object(number).is_free()) chosen = number;
  }
  if (chosen == 0) {
    call.fail(kNoFreeRecord);
  } else {
    call.trace() << "Empty object at " << chosen << " located";
    QueueObject& record = queue_object(chosen);
    record.connect_call(name, name_length);
    char text[kBufferSize];
    std::snprintf(text, sizeof text, "%lu %lu %lu ZOLKACONN %s %s (thread %lu) ",
                  as_unsigned(record.reason_code), as_unsigned(record.completion_code),
                  as_unsigned(record.reason_code), name, completion_word(record.completion_code),
                  static_cast<unsigned long>(getthreadid()));
    call.set_outcome(record.reason_code, record.completion_code, record.reason_code, text);
    call.trace() << "KXCONN " << chosen << " Handle is " << record.connection_handle
                 << " Threadid is " << record.owner_thread.load() << " QM is " << record.qmgr_name
                 << " ";
  }
  release_package_mutex(call, held);
}

void disconnect(Call& call) {
  bool held = take_package_mutex(call);
  if (!held) return;
  for (int number = kFirstHandle; number <= kLastHandle; ++number) {
    QueueObject& record = queue_object(number);
    if (record.object_handle != 0 && iscurrthread(record)) record.close_call(KXCO_NONE);
  }
  bool first = true;
  for (int number = kFirstHandle; number <= kLastHandle; ++number) {
    QueueObject& record = queue_object(number);
    if (record.connection_handle != 0 && iscurrthread(record)) {
      record.disconnect_call();
      if (first) call.client_result(record.completion_code, record.reason_code);
      first = false;
    }
  }
  release_package_mutex(call, held);
}

// Commit and backout go through the thread's lowest-numbered open object,
// or, when it has none open, through its connection record: the unit of
// work belongs to the connection, and a get under syncpoint whose handle
// was closed must still be backed out (or committed) on request.  The -99
// result stays only where no record of the thread holds a connection.
// They run without the package mutex, so a record is looked at only once its
// (atomic) owner says it is the caller's: the other fields of another
// thread's record may be changing under it.
void end_unit_of_work(Call& call, const char* trace_text, KXLONG (QueueObject::*operation)()) {
  int through = 0;
  for (int number = kFirstHandle; number <= kLastHandle; ++number) {
    QueueObject& record = queue_object(number);
    if (!owned_by_caller(record)) continue;
    if (record.object_handle != 0 && iscurrthread(record)) {
      through = number;
      break;
    }
    if (through == 0 && record.connection_handle != 0) through = number;
  }
  if (through == 0) return;
  QueueObject& record = queue_object(through);
  call.trace() << trace_text << through << " ";
  (record.*operation)();
  call.client_result(record.completion_code, record.reason_code);
}

void commit(Call& call) {
  end_unit_of_work(call, "Doing the Syncpoint on object ", &QueueObject::commit_call);
}

void backout(Call& call) {
  end_unit_of_work(call, "Doing the Backout on object ", &QueueObject::backout_call);
}

}  // namespace
}  // namespace zolka
