// message_view.cpp: bounded reads of message bytes (see message_view.h).
#include "decoders/message_view.h"

#include <cstring>

namespace zolka {

bool MessageView::read_int32(size_t offset, int32_t* value) const {
  if (!holds(offset, sizeof(int32_t))) return false;
  // A field may start at any address, so its bytes are copied instead of being read through an
  // int32_t pointer.
  std::memcpy(value, bytes + offset, sizeof(int32_t));
  return true;
}

int32_t MessageView::int32_at(size_t offset) const {
  int32_t value = 0;
  // A refused read leaves value at 0, which is then returned.
  read_int32(offset, &value);
  return value;
}

size_t usable_length(int32_t claimed_length, size_t real_length) {
  const size_t claimed = static_cast<uint32_t>(claimed_length);
  return claimed < real_length ? claimed : real_length;
}

}  // namespace zolka
