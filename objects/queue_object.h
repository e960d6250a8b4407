// queue_object.h: the object table: everything the package remembers about
// queue managers between two calls.
//
// 102 records, numbered 0 to 101, of which only 1 to 100 are ever used; a
// record's number is the handle a script holds for an open object.  A record
// is free (no connection), connected (a thread's connection, no object) or
// open (a connection and one open object).  Every client call of the package
// goes through a record's call operations, so the completion and reason codes
// of the last call stay with the record they belong to.
//
// Invariants relied on by the functions: a record is used only by its owner
// thread; records are chosen, bound and freed only under the package mutex;
// the owner thread of a record is read by other threads (isthreadconn), so it
// is the one field kept atomic.
#pragma once

#include <atomic>
#include <cstdint>

#include "kxic.h"

namespace zolka {

inline constexpr int kQueueObjectCount = 102;
inline constexpr int kFirstHandle = 1;
inline constexpr int kLastHandle = 100;
inline constexpr size_t kQueueManagerNameLength = 48;

struct QueueObject {
  char qmgr_name[kQueueManagerNameLength + 1];
  KXHCONN connection_handle;
  KXHOBJ object_handle;
  KXLONG completion_code;
  KXLONG reason_code;
  std::atomic<uint32_t> owner_thread;
  KXOD object_descriptor;
  KXMD browse_md;
  KXGMO browse_gmo;

  // Each makes one client call with this record's handles, leaves the codes
  // in completion_code and reason_code, and returns the reason code.

  // Takes the name (at most 48 characters) and the calling thread, then
  // connects; connection_handle receives the client's handle.
  KXLONG connect_call(const char* name, size_t name_length);
  // Disconnects; connection_handle and owner_thread become 0 whatever the outcome.
  KXLONG disconnect_call();
  KXLONG commit_call();
  KXLONG backout_call();
  // Opens the object *od describes (through object_descriptor, copied back).
  KXLONG open_call(KXOD* od, KXLONG options);
  // Closes; object_handle becomes 0 whatever the outcome.
  KXLONG close_call(KXLONG options);
  KXLONG inquire_call(KXLONG selector_count, KXLONG selector, KXLONG int_count, KXLONG* int_value,
                      KXLONG char_length, KXCHAR* char_buffer);
  KXLONG set_call(KXLONG selector_count, KXLONG selector, KXLONG int_count, const KXLONG* int_value,
                  KXLONG char_length, const KXCHAR* char_buffer);
  KXLONG put_call(KXMD* md, KXPMO* pmo, KXLONG data_length, const void* data);
  KXLONG get_call(KXMD* md, KXGMO* gmo, KXLONG buffer_length, void* buffer, KXLONG* data_length);
  // Resets the browse records (next message, accept truncation) and gets
  // with them.
  KXLONG browse_call(KXLONG buffer_length, void* buffer, KXLONG* data_length);

  bool is_free() const { return connection_handle == 0; }
};

// Record `number` (0 to 101) of the process-wide table.
QueueObject& queue_object(int number);

// True for the numbers a script may hold as a handle (1 to 100).
inline bool is_valid_handle(int32_t number) {
  return number >= kFirstHandle && number <= kLastHandle;
}

}  // namespace zolka
