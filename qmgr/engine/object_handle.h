// object_handle.h: what a connection remembers about one open object.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "kxic.h"
#include "store/store.h"

namespace kxqm {

struct ObjectHandle {
  KXLONG object_type = KXOT_Q;
  KXLONG options = 0;         // the open options
  std::string name;           // resolved object name
  std::int64_t queue_id = 0;  // queues: the local queue messages go to or come from
  std::int64_t open_id = 0;   // registration of the open handle in the store
  // Queues: the longest message queue_id took when last looked at (at the
  // open, or when a longer put made the handle look again).
  std::int64_t max_msg_length = 0;
  // The definition that was opened, which inquire and set work on: the
  // alias or remote queue itself, or the local queue (queue_id).
  std::int64_t definition_id = 0;
  // Alias queues: the alias's own inhibit flags apply besides the base's.
  std::int64_t alias_id = 0;
  // Remote queues and queues of other queue managers: queue_id is a
  // transmission queue, and puts go there behind a transmission header
  // naming the destination.
  bool remote = false;
  std::string remote_queue;
  std::string remote_qmgr;
  // Process definitions.
  std::int64_t process_id = 0;
  DeliveryOrder order = DeliveryOrder::kPriority;
  bool temporary_dynamic = false;
  // Position of the last message browsed, if any.
  std::optional<QueuePosition> browse_cursor;
  // Context of the last message got, for handles opened to save it.
  std::optional<KXMD> saved_context;
};

}  // namespace kxqm
