// event_fuzz.cpp: arbitrary bytes and claimed lengths through the event
// decoder of ZOLKAEVENT: the checking walk, then the writing walk.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "decoders/event_decoder.h"
#include "tests/fuzz/fuzz_output.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zolka_fuzz::FuzzInput input;
  if (!input.parse(data, size)) return 0;
  zolka_fuzz::FuzzOutput out(input.switches & 1);
  zolka::EventSummary summary;
  zolka::DecodeFailure failure;
  if (!zolka::check_event(input.claimed_length, input.message, input.length, out, &summary,
                          &failure)) {
    if (!failure.failed()) zolka_fuzz::broken("a refused event names its failure");
    if (out.sets != 0) zolka_fuzz::broken("nothing is written before the checks pass");
    return 0;
  }
  if (out.sets != 0) zolka_fuzz::broken("checking writes nothing");
  // Output grows with the message, never beyond it: at most one list item
  // per byte, at most one record per 12 bytes.
  if (summary.zlist_length > 64 * (input.length + 1)) zolka_fuzz::broken("ZLIST stays in bounds");

  char* zlist = static_cast<char*>(std::malloc(summary.zlist_length));
  if (zlist == nullptr) return 0;
  zolka::write_event(summary, zlist, out);
  std::free(zlist);
  if (out.zlist_length != summary.zlist_length) {
    zolka_fuzz::broken("the ZLIST written is as long as the one measured");
  }
  // TYPE NAME REA, one variable per word after them, then ZLIST itself.
  if (out.zlist_words + 1 != out.sets) zolka_fuzz::broken("ZLIST names every variable written");
  return 0;
}
