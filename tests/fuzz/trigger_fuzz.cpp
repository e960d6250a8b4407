// trigger_fuzz.cpp: arbitrary bytes through the trigger decoder of ZOLKATM,
// as a trigger message with a claimed length (mode 1) or as a trigger data
// string (mode 2), chosen by a switch bit.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "decoders/trigger_decoder.h"
#include "tests/fuzz/fuzz_output.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zolka_fuzz::FuzzInput input;
  if (!input.parse(data, size)) return 0;
  zolka_fuzz::FuzzOutput out(input.switches & 1);
  zolka::DecodeFailure failure;
  const bool trigger_data = input.switches & 2;
  if (trigger_data) {
    if (input.length == 0) return 0;  // the frame refuses an empty argument first
    if (!zolka::check_trigger_data(input.message, input.length, out, &failure)) {
      if (!failure.failed() || out.sets != 0) zolka_fuzz::broken("refused cleanly");
      return 0;
    }
    zolka::write_trigger_data(input.message, out);
  } else {
    zolka::MessageView message;
    if (!zolka::check_trigger_message(input.claimed_length, input.message, input.length, out,
                                      &message, &failure)) {
      if (!failure.failed() || out.sets != 0) zolka_fuzz::broken("refused cleanly");
      return 0;
    }
    char queue_manager[zolka::kTriggerQueueManagerLength];
    std::memset(queue_manager, ' ', sizeof queue_manager);
    std::memcpy(queue_manager, "FUZZ.QM", 7);
    zolka::write_trigger_message(message, queue_manager, out);
  }
  if (out.zlist_words + (trigger_data ? 1 : 2) != out.sets) {
    zolka_fuzz::broken("ZLIST names every field written");
  }
  return 0;
}
