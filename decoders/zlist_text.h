// zlist_text.h: the ZLIST value of an output stem, built in two passes.
//
// A ZLIST has no fixed upper length (an event message may hold long lists).
// The first pass runs with no storage and only counts; the caller then
// obtains exactly that much and the second pass fills it.  A write never
// goes past the storage given; overflowed() tells when the passes disagreed.
#pragma once

#include <cstddef>
#include <string_view>

namespace zolka {

class ZlistText {
 public:
  // Counting only.
  ZlistText() = default;
  // Filling `capacity` bytes of `storage`.
  ZlistText(char* storage, size_t capacity) : storage_(storage), capacity_(capacity) {}

  void append(std::string_view text);

  // The length of everything appended, whether or not it was stored.
  size_t length() const { return length_; }
  // The text stored (empty when counting).
  std::string_view text() const;
  bool overflowed() const { return storage_ != nullptr && length_ > capacity_; }

 private:
  char* storage_ = nullptr;
  size_t capacity_ = 0;
  size_t length_ = 0;
};

}  // namespace zolka
