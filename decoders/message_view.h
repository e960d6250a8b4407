// message_view.h: the bytes of a message that a script passed in, and the
// only ways the decoders read them.
//
// A script hands a message over as a data stem: the length it claims in
// tail 0 and the bytes in tail 1.  The two need not agree, so a decoder works
// on the smaller of the two and every read below is checked against that
// bound: nothing reads outside the bytes the script actually passed.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zolka {

struct MessageView {
  const char* bytes = nullptr;
  size_t length = 0;  // bytes that may be read from `bytes`

  // True when `width` bytes from `offset` lie inside the message.
  bool holds(uint64_t offset, uint64_t width) const {
    return offset <= length && width <= length - offset;
  }
  // The 32-bit integer at `offset`, in the machine's byte order; false (and
  // *value untouched) when the message does not hold all four bytes.
  bool read_int32(size_t offset, int32_t* value) const;
  // The same for a field already known to lie inside the message.
  int32_t int32_at(size_t offset) const;
};

// The bytes of a message a decoder may use: the claimed length read as an
// unsigned number, capped by the real length of the value.
size_t usable_length(int32_t claimed_length, size_t real_length);

}  // namespace zolka
