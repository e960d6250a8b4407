// header_decoder.cpp: dead-letter and transmission-queue headers (see
// header_decoder.h).
#include "decoders/header_decoder.h"

#include <cstdio>
#include <cstring>

#include "core/number.h"
#include "core/text.h"
#include "decoders/message_checks.h"

namespace zolka {

namespace {

using K = StemKind;

// Dead-letter header fields, in the order they are set.
constexpr MessageField kDeadLetterFields[] = {
    {"REA", ZOLKA_FIELD(KXDLH, Reason), K::kNumber},
    {"DQM", ZOLKA_FIELD(KXDLH, DestQMgrName), K::kText},
    {"DQN", ZOLKA_FIELD(KXDLH, DestQName), K::kText},
    {"ENC", ZOLKA_FIELD(KXDLH, Encoding), K::kNumber},
    {"CCSI", ZOLKA_FIELD(KXDLH, CodedCharSetId), K::kNumber},
    {"FORM", ZOLKA_FIELD(KXDLH, Format), K::kText},
    {"PAT", ZOLKA_FIELD(KXDLH, PutApplType), K::kNumber},
    {"PAN", ZOLKA_FIELD(KXDLH, PutApplName), K::kText},
    {"PD", ZOLKA_FIELD(KXDLH, PutDate), K::kText},
    {"PT", ZOLKA_FIELD(KXDLH, PutTime), K::kText},
};

// Only the header's own two names are listed. The descriptor it embeds has no rows here and is
// handed out whole by embedded_descriptor().
constexpr MessageField kTransmissionFields[] = {
    {"RQM", ZOLKA_FIELD(KXXQH, RemoteQMgrName), K::kText},
    {"RQN", ZOLKA_FIELD(KXXQH, RemoteQName), K::kText},
};
// write_fields() reads a number as four bytes and treats every other kind as text, so a row with
// another width or kind has to stop the build.
static_assert(are_sound_fields(kDeadLetterFields) && are_sound_fields(kTransmissionFields));

void write_fields(const MessageView& header, std::span<const MessageField> fields,
                  DecoderOutput& out) {
  // Offsets are not compared with the length here. The layout must come from a successful
  // check_header(), which proves that the whole header is present.
  for (const MessageField& field : fields) {
    if (field.kind == StemKind::kNumber) {
      out.set(field.suffix, NumberText(header.int32_at(field.offset)).view());
    } else {
      out.set(field.suffix, text_of(header.bytes + field.offset, field.width));
    }
  }
}

}  // namespace

bool check_header(int32_t claimed_length, const char* bytes, size_t real_length,
                  HeaderLayout* layout, DecodeFailure* failure) {
  MessageView message;
  if (!check_message_input(claimed_length, bytes, real_length, &message, failure)) return false;

  char identifier[5];
  copy_identifier(message.bytes, message.length, identifier);
  if (std::strcmp(identifier, KXDLH_STRUC_ID) == 0) {
    layout->kind = HeaderKind::kDeadLetter;
    layout->header_length = kDeadLetterHeaderLength;
  } else if (std::strcmp(identifier, KXXQH_STRUC_ID) == 0) {
    layout->kind = HeaderKind::kTransmission;
    layout->header_length = kTransmissionHeaderLength;
  } else {
    failure->set(kUnknownHeader);
    return false;
  }
  // This test has to come before any use of data_length(), whose unsigned subtraction would wrap:
  // 300 bytes that start as an XQH would give 300 - 428. Such a message fails with the number 300.
  // By then kind and header_length are already set, so the layout counts only when the result is
  // true.
  if (message.length < layout->header_length) {
    if (layout->kind == HeaderKind::kDeadLetter) {
      failure->set(kShortDeadLetter, static_cast<unsigned long>(message.length));
    } else {
      failure->set(kShortTransmission, static_cast<unsigned long>(message.length));
    }
    return false;
  }
  layout->message = message;
  return true;
}

void write_header_fields(const HeaderLayout& layout, DecoderOutput& out) {
  write_fields(layout.message, header_fields(layout.kind), out);
  out.set("TYPE", layout.header_name());
  out.set("NAME", layout.header_name());
}

KXMD embedded_descriptor(const HeaderLayout& layout) {
  KXMD descriptor;
  // Copying avoids reading a KXMD through a pointer that may be misaligned. The layout must be of
  // kind kTransmission, as a dead-letter header guarantees only 172 bytes.
  std::memcpy(&descriptor, layout.message.bytes + offsetof(KXXQH, MsgDesc), sizeof descriptor);
  return descriptor;
}

std::span<const MessageField> header_fields(HeaderKind kind) {
  if (kind == HeaderKind::kDeadLetter) return kDeadLetterFields;
  return kTransmissionFields;
}

// These lists are fixed text, separate from the field tables, so a new field has to be added in
// both places. Tails 0 and 1 are listed although write_header_fields() does not set them.
const char* header_zlist(HeaderKind kind) {
  return kind == HeaderKind::kDeadLetter
             ? "0 1 CCSI DQM DQN ENC FORM NAME PAN PAT PD PT REA TYPE"
             : "0 1 AID AOD AT BC CID CCSI ENC EXP FBK FORM MSG MSGID NAME PAN PAT PD PER PRI "
               "PT REP RQM RQN RTOQ RTOQM TYPE UID";
}

}  // namespace zolka
