// header_fuzz.cpp: arbitrary bytes and claimed lengths through the header
// decoder of ZOLKAHXT.
#include <cstddef>
#include <cstdint>

#include "decoders/header_decoder.h"
#include "tests/fuzz/fuzz_output.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zolka_fuzz::FuzzInput input;
  if (!input.parse(data, size)) return 0;
  zolka_fuzz::FuzzOutput out(input.switches & 1);
  zolka::HeaderLayout layout;
  zolka::DecodeFailure failure;
  if (!zolka::check_header(input.claimed_length, input.message, input.length, &layout, &failure)) {
    if (!failure.failed()) zolka_fuzz::broken("a refused header names its failure");
    return 0;
  }
  if (layout.message.length > input.length || layout.data_length() > input.length) {
    zolka_fuzz::broken("the header stays inside the message");
  }
  // What ZOLKAHXT writes: the data after the header, the fields, the descriptor.
  unsigned sum = 0;
  for (size_t i = 0; i < layout.data_length(); ++i)
    sum += static_cast<unsigned char>(layout.data()[i]);
  zolka::write_header_fields(layout, out);
  if (layout.kind == zolka::HeaderKind::kTransmission) {
    const KXMD descriptor = zolka::embedded_descriptor(layout);
    sum += static_cast<unsigned char>(descriptor.Format[0]);
  }
  out.checksum += sum;
  return 0;
}
