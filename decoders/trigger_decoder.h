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
#include <span>

#include "decoders/decoder_output.h"
#include "decoders/message_field.h"
#include "decoders/message_view.h"
#include "kxic.h"

namespace zolka {

inline constexpr size_t kTriggerMessageLength = sizeof(KXTM);
inline constexpr size_t kTriggerDataLength = sizeof(KXTMC2);
inline constexpr size_t kTriggerQueueManagerLength = sizeof(KXTMC2{}.QMgrName);
static_assert(kTriggerQueueManagerLength == KX_Q_MGR_NAME_LENGTH);

// The failures of the trigger checks: a trigger message (mode 1) first
// passes the input checks (message_checks.h), a trigger data string (mode 2)
// has a check of its own for its length.
inline constexpr FailureSpec kTriggerDataTooShort = {-11, "Cannot find Header",
                                                     "trigger data of 3 characters or fewer"};
inline constexpr FailureSpec kUnknownTriggerHeader = {
    -12, "Unknown Header", "the input starts with neither the TM nor the TMC identifier"};
inline constexpr FailureSpec kUnknownTriggerVersion = {
    -13, "Unknown Version",
    "a trigger message whose version is not 1, or trigger data whose version is not 2"};
inline constexpr FailureSpec kDataInMessageStem = {
    -14, "Header mismatch (1<>1) ",
    "the message carries the identifier of trigger data (TMC) instead of TM"};
inline constexpr FailureSpec kMessageAsData = {
    -16, "Header mismatch (2<>C) ",
    "the trigger data carries the identifier of a trigger message (TM) instead of TMC"};
inline constexpr FailureSpec kShortTriggerMessage = {
    -18, "Too short for a TM (%lu bytes!) ",
    "a trigger message shorter than 684 bytes; the number is its length"};
inline constexpr FailureSpec kShortTriggerData = {
    -19, "Too short for a TMC (%lu bytes!) ",
    "trigger data shorter than 732 characters; the number is its length"};

// Mode 1, a trigger message from a data stem: the input checks, then
// kUnknownTriggerHeader, kUnknownTriggerVersion (integer version not 1, or
// not held by the message), kDataInMessageStem (not "TM  "),
// kShortTriggerMessage (shorter than 684 bytes).  On success *message holds
// the bytes used: the claimed length capped by the real one.
bool check_trigger_message(int32_t claimed_length, const char* bytes, size_t real_length,
                           DecoderOutput& out, MessageView* message, DecodeFailure* failure);

// Mode 2, a trigger data string: kTriggerDataTooShort (at most 3
// characters), kUnknownTriggerHeader, kUnknownTriggerVersion (character
// version not "   2"), kMessageAsData (not "TMC "), kShortTriggerData
// (shorter than 732 characters).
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

// The fields write_trigger_message() and write_trigger_data() look at, in
// order.
std::span<const MessageField> trigger_message_fields();
std::span<const MessageField> trigger_data_fields();

}  // namespace zolka
