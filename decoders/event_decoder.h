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

// The failures of the event checks that follow the input checks
// (message_checks.h), in the order they are checked.
inline constexpr FailureSpec kNotAnEvent = {-10, "Not an Event Header ",
                                            "the message's header is not of the event type"};
inline constexpr FailureSpec kShortEvent = {
    -11, "Too short for an Event (%lu bytes!) ",
    "the message is shorter than an event header; the number is its length"};
inline constexpr FailureSpec kUnknownEventCategory = {
    -12, "Unknown Event Category (%lu) ",
    "the header's command, the number shown, is none of queue manager, performance or channel "
    "event"};
inline constexpr FailureSpec kUnknownEventType = {
    -13, "Unknown Event Type (%lu) ",
    "the header's reason, the number shown, is no event type the package knows"};
inline constexpr FailureSpec kNoEventElements = {-14, "No elements in the Event ",
                                                 "the header's parameter count is 0"};
inline constexpr FailureSpec kElementPastEnd = {
    -15, "Element %lu runs past the end of the Event (%lu bytes!) ",
    "a parameter record, or the length it claims, reaches past the end of the message; the "
    "numbers are the record's position (from 1) and the message's length"};
inline constexpr FailureSpec kElementBadLength = {
    -16, "Element %lu has a bad length (%lu) ",
    "a parameter record's length is too short for its type, string or list; the numbers are "
    "the record's position and that length"};
inline constexpr FailureSpec kElementBadCount = {
    -17, "Element %lu has a bad count (%lu) ",
    "the lists of the message claim more items in all than the message has bytes; the numbers "
    "are the record's position and its count"};

struct EventSummary {
  MessageView message;  // the bytes used
  int32_t reason = 0;   // the event type
  const char* event_name = nullptr;
  uint32_t parameter_count = 0;
  size_t zlist_length = 0;  // the exact length of the ZLIST to come
};

// The input checks and kNotAnEvent to kNoEventElements in their order, then
// the walk over the parameter records: kElementPastEnd, a record or what its
// structure length covers lies past the end of the message; kElementBadLength,
// a structure length shorter than its record needs (the fixed part of its
// type, 12 bytes for a type that is skipped, plus its string or list);
// kElementBadCount, a list whose count, added to the items of the lists
// before it, exceeds the number of bytes in the message.
// Progress lines are traced through `out`; nothing is set.
bool check_event(int32_t claimed_length, const char* bytes, size_t real_length, DecoderOutput& out,
                 EventSummary* summary, DecodeFailure* failure);

// Sets TYPE, NAME, REA, the variables of every parameter record and ZLIST,
// which is built in `zlist_storage` (summary.zlist_length bytes).  Only for
// a message that check_event() accepted.
void write_event(const EventSummary& summary, char* zlist_storage, DecoderOutput& out);

}  // namespace zolka
