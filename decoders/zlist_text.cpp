// zlist_text.cpp: counting and filling a ZLIST (see zlist_text.h).
#include "decoders/zlist_text.h"

#include <cstring>

namespace zolka {

// Counting and filling share one append, which adds the whole size to length_ even when little or
// nothing fits: with capacity 5 and length 3, "abcd" stores two bytes and makes the length 7.
void ZlistText::append(std::string_view text) {
  if (text.empty()) return;
  if (storage_ != nullptr && length_ < capacity_) {
    const size_t room = capacity_ - length_;
    std::memcpy(storage_ + length_, text.data(), text.size() < room ? text.size() : room);
  }
  length_ += text.size();
}

std::string_view ZlistText::text() const {
  if (storage_ == nullptr) return {};
  // After an overflow length_ is larger than capacity_, so the view ends at the storage.
  return {storage_, length_ < capacity_ ? length_ : capacity_};
}

}  // namespace zolka
