// decoder_output.cpp: the failures of the decoders (see decoder_output.h).
#include "decoders/decoder_output.h"

namespace zolka {

void DecodeFailure::set(const FailureSpec& failure, unsigned long first, unsigned long second) {
  if (failed()) return;
  spec = &failure;
  numbers[0] = first;
  numbers[1] = second;
}

}  // namespace zolka
