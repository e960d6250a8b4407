// kx_text.h: the part of a value that is text, for both sides of the client
// interface.  Fields of records, names a caller passes and values an
// interpreter hands over may hold NULs; where either side treats one as
// text, the text ends at the first NUL or with the value, whichever comes
// first.  Private to this tree: it is not installed with kxic.h.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

namespace kx {

// The length of the text in `length` bytes of `data`: up to a first NUL.
inline std::size_t text_length(const char* data, std::size_t length) {
  if (data == nullptr) return 0;
  const void* nul = std::memchr(data, '\0', length);
  return nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - data) : length;
}

// The same text as a view.
inline std::string_view text_of(const char* data, std::size_t length) {
  return {data, text_length(data, length)};
}

}  // namespace kx
