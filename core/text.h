// text.h: the part of a value that is text.  Fields of records, names a
// script passes and values the interpreter hands over may hold NULs; where
// the package treats one as text, the text ends at the first NUL or with the
// value, whichever comes first.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

namespace zolka {

// The length of the text in `length` bytes of `data`: up to a first NUL.
inline size_t text_length(const char* data, size_t length) {
  if (data == nullptr) return 0;
  const void* nul = std::memchr(data, '\0', length);
  return nul ? static_cast<size_t>(static_cast<const char*>(nul) - data) : length;
}

// The same text as a view.
inline std::string_view text_of(const char* data, size_t length) {
  return {data, text_length(data, length)};
}

}  // namespace zolka
