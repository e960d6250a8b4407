// event_decoder.h: taking apart an event message: a KXCFH header followed
// by parameter records (integer, string, integer list, string list), each
// laid out under the short name of its identifier (event_names.h).
//
// Pure routines over the message bytes; ZOLKAEVENT (event_function.cpp)
// wraps them for scripts.  check_event() walks every parameter record once
// without writing anything, so a message that runs short or is malformed
// anywhere is refused before the first variable is set; write_event() then
// walks it again for real.
#pragma once

#include <cstddef>
#include <cstdint>

#include "decoders/decoder_output.h"
#include "decoders/message_view.h"

namespace zolka {

struct EventSummary {
  MessageView message;  // the bytes used
  int32_t reason = 0;   // the event type
  const char* event_name = nullptr;
  uint32_t parameter_count = 0;
  size_t zlist_length = 0;  // the exact length of the ZLIST to come
};

// Codes -6 to -14 in their order, then the walk over the parameter records:
// -15 a record, or what its structure length covers, lies past the end of
// the message; -16 a structure length shorter than its record needs (the
// fixed part of its type, 12 bytes for a type that is skipped, plus its
// string or list); -17 a list whose count, added to the items of the
// lists before it, exceeds the number of bytes in the message.
// Progress lines are traced through `out`; nothing is set.
bool check_event(int32_t claimed_length, const char* bytes, size_t real_length, DecoderOutput& out,
                 EventSummary* summary, DecodeFailure* failure);

// Sets TYPE, NAME, REA, the variables of every parameter record and ZLIST,
// which is built in `zlist_storage` (summary.zlist_length bytes).  Only for
// a message that check_event() accepted.
void write_event(const EventSummary& summary, char* zlist_storage, DecoderOutput& out);

}  // namespace zolka
