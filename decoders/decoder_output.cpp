// decoder_output.cpp: trace lines and failures of the decoders (see
// decoder_output.h).
#include "decoders/decoder_output.h"

#include <cstring>

namespace zolka {

DecoderTrace& DecoderTrace::operator<<(std::string_view text) {
  if (on_) line_.append(text);
  return *this;
}

DecoderTrace& DecoderTrace::operator<<(long value) {
  if (on_) line_.append(std::to_string(value));
  return *this;
}

DecoderTrace& DecoderTrace::operator<<(unsigned long value) {
  if (on_) line_.append(std::to_string(value));
  return *this;
}

DecoderTrace& DecoderTrace::text_until_nul(std::string_view text) {
  if (!on_) return *this;
  const void* nul = std::memchr(text.data(), '\0', text.size());
  line_.append(text.data(), nul ? static_cast<size_t>(static_cast<const char*>(nul) - text.data())
                                : text.size());
  return *this;
}

void DecodeFailure::set(const FailureSpec& failure, unsigned long first, unsigned long second) {
  if (failed()) return;
  spec = &failure;
  numbers[0] = first;
  numbers[1] = second;
}

}  // namespace zolka
