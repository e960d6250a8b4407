// var_name.cpp: building variable names of any length (see var_name.h).
#include "core/var_name.h"

#include <cstdlib>
#include <cstring>

#include "core/text.h"

namespace zolka {

// Joins a prefix and a suffix into one terminated variable name. Both VarName constructors go
// through build(), which sets data_ only after the copy, so a failed allocation leaves it null.
size_t text_length(const RXSTRING& s) {
  return text_length(s.strptr, s.strlength);
}

VarName::VarName(const char* prefix, size_t prefix_length, const char* suffix) {
  build(prefix, prefix_length, suffix);
}

VarName::VarName(const RXSTRING& prefix, const char* suffix) {
  build(prefix.strptr, text_length(prefix), suffix);
}

VarName::~VarName() {
  std::free(heap_);
}

void VarName::build(const char* prefix, size_t prefix_length, const char* suffix) {
  prefix_length = text_length(prefix, prefix_length);
  const size_t suffix_length = std::strlen(suffix);
  size_ = prefix_length + suffix_length;
  char* target = inline_;
  // The extra byte is the terminator: 599 characters still fit inline, 600 go to the heap.
  if (size_ + 1 > sizeof inline_) {
    heap_ = static_cast<char*>(std::malloc(size_ + 1));
    if (heap_ == nullptr) {
      // Matches the empty string that c_str() then returns.
      size_ = 0;
      return;
    }
    target = heap_;
  }
  if (prefix_length) std::memcpy(target, prefix, prefix_length);
  std::memcpy(target + prefix_length, suffix, suffix_length + 1);
  data_ = target;
}

}  // namespace zolka
