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

// Dead-letter header fields, in the order they are set.
constexpr HeaderField kDeadLetterFields[] = {
    {"REA", "Reason", offsetof(KXDLH, Reason), 0},
    {"DQM", "DestQMgrName", offsetof(KXDLH, DestQMgrName), 48},
    {"DQN", "DestQName", offsetof(KXDLH, DestQName), 48},
    {"ENC", "Encoding", offsetof(KXDLH, Encoding), 0},
    {"CCSI", "CodedCharSetId", offsetof(KXDLH, CodedCharSetId), 0},
    {"FORM", "Format", offsetof(KXDLH, Format), 8},
    {"PAT", "PutApplType", offsetof(KXDLH, PutApplType), 0},
    {"PAN", "PutApplName", offsetof(KXDLH, PutApplName), 28},
    {"PD", "PutDate", offsetof(KXDLH, PutDate), 8},
    {"PT", "PutTime", offsetof(KXDLH, PutTime), 8},
};

constexpr HeaderField kTransmissionFields[] = {
    {"RQM", "RemoteQMgrName", offsetof(KXXQH, RemoteQMgrName), 48},
    {"RQN", "RemoteQName", offsetof(KXXQH, RemoteQName), 48},
};

void write_fields(const MessageView& header, std::span<const HeaderField> fields,
                  DecoderOutput& out) {
  for (const HeaderField& field : fields) {
    if (field.width == 0) {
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
  std::memcpy(&descriptor, layout.message.bytes + offsetof(KXXQH, MsgDesc), sizeof descriptor);
  return descriptor;
}

std::span<const HeaderField> header_fields(HeaderKind kind) {
  if (kind == HeaderKind::kDeadLetter) return kDeadLetterFields;
  return kTransmissionFields;
}

const char* header_zlist(HeaderKind kind) {
  return kind == HeaderKind::kDeadLetter
             ? "0 1 CCSI DQM DQN ENC FORM NAME PAN PAT PD PT REA TYPE"
             : "0 1 AID AOD AT BC CID CCSI ENC EXP FBK FORM MSG MSGID NAME PAN PAT PD PER PRI "
               "PT REP RQM RQN RTOQ RTOQM TYPE UID";
}

}  // namespace zolka
