// header_decoder.h: taking apart the dead-letter header (DLH) or the
// transmission-queue header (XQH) at the front of a message.
//
// Pure routines over the message bytes; ZOLKAHXT (hxt_function.cpp) wraps
// them for scripts.  check_header() decides everything that can fail, so a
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

enum class HeaderKind { kDeadLetter, kTransmission };

inline constexpr size_t kDeadLetterHeaderLength = sizeof(KXDLH);
inline constexpr size_t kTransmissionHeaderLength = sizeof(KXXQH);

// The failures of the header checks that follow the input checks
// (message_checks.h).  The number shown is the length used.
inline constexpr FailureSpec kUnknownHeader = {
    -10, "Unknown Header", "the message starts with neither a DLH nor an XQH identifier"};
inline constexpr FailureSpec kShortDeadLetter = {
    -11, "Too short for a DLH (%lu bytes!) ",
    "the message is shorter than a dead-letter header (172 bytes); the number is its length"};
inline constexpr FailureSpec kShortTransmission = {
    -12, "Too short for a XQH (%lu bytes!) ",
    "the message is shorter than a transmission-queue header (428 bytes); the number is its "
    "length"};

struct HeaderLayout {
  HeaderKind kind = HeaderKind::kDeadLetter;
  MessageView message;       // the bytes used: header and data after it
  size_t header_length = 0;  // 172 or 428

  const char* header_name() const { return kind == HeaderKind::kDeadLetter ? "DLH" : "XQH"; }
  const char* data() const { return message.bytes + header_length; }
  size_t data_length() const { return message.length - header_length; }
};

// The input checks, then kUnknownHeader, kShortDeadLetter and
// kShortTransmission.  The length the last two show is the length used: the
// claimed length, or the real length of the bytes when they are fewer.
bool check_header(int32_t claimed_length, const char* bytes, size_t real_length,
                  HeaderLayout* layout, DecodeFailure* failure);

// Sets the header's own variables, in order: for a DLH REA DQM DQN ENC CCSI
// FORM PAT PAN PD PT TYPE NAME; for an XQH RQM RQN TYPE NAME.
void write_header_fields(const HeaderLayout& layout, DecoderOutput& out);

// The message descriptor embedded in a transmission-queue header.
KXMD embedded_descriptor(const HeaderLayout& layout);

// The ZLIST that ends the layout of a header.
const char* header_zlist(HeaderKind kind);

// The fields write_header_fields() sets, in order, for each kind of header.
std::span<const MessageField> header_fields(HeaderKind kind);

}  // namespace zolka
