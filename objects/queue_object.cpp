// queue_object.cpp: the object table and the call operations of a record.
#include "objects/queue_object.h"

#include <cstring>

#include "objects/thread_ownership.h"

namespace zolka {

namespace {
// The table, in its initial state from the loading of the module: every
// field zero except the object descriptor, which holds "OD  ", version 1 and
// object type queue.
struct QueueObjectTable {
  // Indexed directly by handle number, with no offset: handle 1 is records[1], while records[0]
  // and records[101] lie outside the range a script may hold.
  QueueObject records[kQueueObjectCount];
  QueueObjectTable() {
    for (QueueObject& record : records) {
      std::memset(record.qmgr_name, 0, sizeof record.qmgr_name);
      record.connection_handle = 0;
      record.object_handle = 0;
      record.completion_code = 0;
      record.reason_code = 0;
      record.owner_thread.store(0);
      std::memset(&record.object_descriptor, 0, sizeof record.object_descriptor);
      std::memcpy(record.object_descriptor.Structid, KXOD_STRUC_ID, 4);
      record.object_descriptor.Version = KX_RECORD_VERSION_1;
      record.object_descriptor.ObjectType = KXOT_Q;
      std::memset(&record.browse_md, 0, sizeof record.browse_md);
      std::memset(&record.browse_gmo, 0, sizeof record.browse_gmo);
    }
  }
};

// Made when the module is loaded; reached through a function-local static so
// that every thread is ordered after its construction.
QueueObjectTable& table() {
  static QueueObjectTable the_table;
  return the_table;
}

__attribute__((constructor)) void make_queue_object_table() {
  table();
}
}  // namespace

// There is no range check here, so a number that comes from a script has to pass is_valid_handle
// before it is used as an index.
QueueObject& queue_object(int number) {
  return table().records[number];
}

KXLONG QueueObject::connect_call(const char* name, size_t name_length) {
  // A 60-character name is cut to its first 48. The array has 49 bytes and is zeroed first, so the
  // copy always leaves a terminating zero for KXCONN.
  if (name_length > kQueueManagerNameLength) name_length = kQueueManagerNameLength;
  std::memset(qmgr_name, 0, sizeof qmgr_name);
  std::memcpy(qmgr_name, name, name_length);
  owner_thread.store(getthreadid());
  KXCONN(qmgr_name, &connection_handle, &completion_code, &reason_code);
  return reason_code;
}

KXLONG QueueObject::disconnect_call() {
  KXDISC(&connection_handle, &completion_code, &reason_code);
  // From here is_free() is true and choose_record can hand the record to another thread, which is
  // why the caller must hold the package mutex.
  connection_handle = 0;
  owner_thread.store(0);
  return reason_code;
}

KXLONG QueueObject::commit_call() {
  KXCMIT(connection_handle, &completion_code, &reason_code);
  return reason_code;
}

KXLONG QueueObject::backout_call() {
  KXBACK(connection_handle, &completion_code, &reason_code);
  return reason_code;
}

KXLONG QueueObject::open_call(KXOD* od, KXLONG options) {
  object_descriptor = *od;
  // The client writes its handle straight into the record. open_object then takes a non-zero
  // object_handle, not the completion code, as the sign that there is an object to hand to the
  // script.
  KXOPEN(connection_handle, &object_descriptor, options, &object_handle, &completion_code,
         &reason_code);
  *od = object_descriptor;
  return reason_code;
}

KXLONG QueueObject::close_call(KXLONG options) {
  KXCLOSE(connection_handle, &object_handle, options, &completion_code, &reason_code);
  // The connection stays, so the record goes from open back to connected, and choose_record can
  // pick it for the thread's next open. The codes of the close remain readable.
  object_handle = 0;
  return reason_code;
}

KXLONG QueueObject::inquire_call(KXLONG selector_count, KXLONG selector, KXLONG int_count,
                                 KXLONG* int_value, KXLONG char_length, KXCHAR* char_buffer) {
  // The array has one element, so selector_count must not exceed 1; a count of 2 would let the
  // client read past its end.
  KXLONG selectors[1] = {selector};
  KXINQ(connection_handle, object_handle, selector_count, selectors, int_count, int_value,
        char_length, char_buffer, &completion_code, &reason_code);
  return reason_code;
}

KXLONG QueueObject::set_call(KXLONG selector_count, KXLONG selector, KXLONG int_count,
                             const KXLONG* int_value, KXLONG char_length,
                             const KXCHAR* char_buffer) {
  // As in inquire_call, one selector is the most this array can carry.
  KXLONG selectors[1] = {selector};
  KXSET(connection_handle, object_handle, selector_count, selectors, int_count, int_value,
        char_length, char_buffer, &completion_code, &reason_code);
  return reason_code;
}

KXLONG QueueObject::put_call(KXMD* md, KXPMO* pmo, KXLONG data_length, const void* data) {
  // data_length is passed on unchecked and must not exceed the bytes at data; put_message compares
  // the two before it calls. The client gets md and pmo themselves, not copies, and put_message
  // writes both back to the script's stems afterwards.
  KXPUT(connection_handle, object_handle, md, pmo, data_length, data, &completion_code,
        &reason_code);
  return reason_code;
}

KXLONG QueueObject::get_call(KXMD* md, KXGMO* gmo, KXLONG buffer_length, void* buffer,
                             KXLONG* data_length) {
  // browse_call ends here too, passing the record's own browse_md and browse_gmo in place of a
  // caller's records.
  KXGET(connection_handle, object_handle, md, gmo, buffer_length, buffer, data_length,
        &completion_code, &reason_code);
  return reason_code;
}

KXLONG QueueObject::browse_call(KXLONG buffer_length, void* buffer, KXLONG* data_length) {
  // The client receives writable pointers to both browse records, so whatever the previous browse
  // left in them is wiped before each call. No browse position is therefore kept in these fields.
  std::memset(&browse_md, 0, sizeof browse_md);
  std::memcpy(browse_md.Structid, KXMD_STRUC_ID, 4);
  browse_md.Version = KX_RECORD_VERSION_1;
  std::memset(&browse_gmo, 0, sizeof browse_gmo);
  std::memcpy(browse_gmo.Structid, KXGMO_STRUC_ID, 4);
  browse_gmo.Version = KX_RECORD_VERSION_1;
  browse_gmo.Options = KXGMO_BROWSE_NEXT + KXGMO_ACCEPT_TRUNCATED_MSG + KXGMO_FAIL_IF_QUIESCING;
  browse_gmo.WaitInterval = KXWI_UNLIMITED;
  return get_call(&browse_md, &browse_gmo, buffer_length, buffer, data_length);
}

}  // namespace zolka
