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
  KXLONG options = 0;          // the open options
  std::string name;            // resolved object name
  std::int64_t queue_id = 0;   // queues only
  std::int64_t open_id = 0;    // registration of the open handle in the store
  DeliveryOrder order = DeliveryOrder::kPriority;
  bool temporary_dynamic = false;
  // Position of the last message browsed, if any.
  std::optional<QueuePosition> browse_cursor;
  // Context of the last message got, for handles opened to save it.
  std::optional<KXMD> saved_context;
};

}  // namespace kxqm
