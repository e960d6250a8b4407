// trigger_decoder.h: taking apart a trigger message (KXTM, received from an
// initiation queue) or a trigger data string (KXTMC2, what a triggered
// application is started with).
//
// Pure routines; ZOLKATM (trigger_function.cpp) wraps them for scripts and
// finds the queue-manager name that the trigger data string of a message
// (PL) carries.  The check routines decide everything that can fail, so a
// failure leaves the output stem untouched.
#pragma once

#include <cstddef>
#include <cstdint>

#include "decoders/decoder_output.h"
#include "decoders/message_view.h"

namespace zolka {

inline constexpr size_t kTriggerMessageLength = 684;
inline constexpr size_t kTriggerDataLength = 732;
inline constexpr size_t kTriggerQueueManagerLength = 48;

// Mode 1, a trigger message from a data stem: codes -6 to -9, then -12
// (identifier), -13 (integer version not 1, or not held by the message),
// -14 (not "TM  "), -18 (shorter than 684 bytes).  On success *message holds
// the bytes used: the claimed length capped by the real one.
bool check_trigger_message(int32_t claimed_length, const char* bytes, size_t real_length,
                           DecoderOutput& out, MessageView* message, DecodeFailure* failure);

// Mode 2, a trigger data string: codes -11 (at most 3 characters), -12,
// -13 (character version not "   2"), -16 (not "TMC "), -19 (shorter than
// 732 characters).
bool check_trigger_data(const char* bytes, size_t length, DecoderOutput& out,
                        DecodeFailure* failure);

// Sets QN PN TD AT AID ED UD (the character fields only when not blank),
// ZLIST and PL, the trigger data string for the message, which carries
// `queue_manager` (48 bytes, blank padded).
void write_trigger_message(const MessageView& message,
                           const char (&queue_manager)[kTriggerQueueManagerLength],
                           DecoderOutput& out);

// Sets QN PN TD AID ED UD QM, each only when not blank, and ZLIST.
void write_trigger_data(const char* bytes, DecoderOutput& out);

}  // namespace zolka
