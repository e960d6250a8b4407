// header_decoder.cpp: dead-letter and transmission-queue headers (see
// header_decoder.h).
#include "decoders/header_decoder.h"

#include <cstdio>
#include <cstring>

#include "decoders/message_checks.h"

namespace zolka {

namespace {

// A header field and the suffix it is written under.
struct HeaderField {
  const char* suffix;
  size_t offset;
  size_t width;  // 0: a 32-bit integer, written as an unsigned number
};

// Dead-letter header fields, in the order they are set.
constexpr HeaderField kDeadLetterFields[] = {
    {"REA", offsetof(KXDLH, Reason), 0},          {"DQM", offsetof(KXDLH, DestQMgrName), 48},
    {"DQN", offsetof(KXDLH, DestQName), 48},      {"ENC", offsetof(KXDLH, Encoding), 0},
    {"CCSI", offsetof(KXDLH, CodedCharSetId), 0}, {"FORM", offsetof(KXDLH, Format), 8},
    {"PAT", offsetof(KXDLH, PutApplType), 0},     {"PAN", offsetof(KXDLH, PutApplName), 28},
    {"PD", offsetof(KXDLH, PutDate), 8},          {"PT", offsetof(KXDLH, PutTime), 8},
};

constexpr HeaderField kTransmissionFields[] = {
    {"RQM", offsetof(KXXQH, RemoteQMgrName), 48},
    {"RQN", offsetof(KXXQH, RemoteQName), 48},
};

template <size_t N>
void write_fields(const MessageView& header, const HeaderField (&fields)[N], DecoderOutput& out) {
  for (const HeaderField& field : fields) {
    if (field.width == 0) {
      char number[16];
      const int length = std::snprintf(
          number, sizeof number, "%lu",
          static_cast<unsigned long>(static_cast<uint32_t>(header.int32_at(field.offset))));
      out.set(field.suffix, std::string_view(number, static_cast<size_t>(length)));
    } else {
      out.set(field.suffix, text_field(header.bytes + field.offset, field.width));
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
    failure->set(-10, "Unknown Header");
    return false;
  }
  if (message.length < layout->header_length) {
    if (layout->kind == HeaderKind::kDeadLetter) {
      failure->set(-11, "Too short for a DLH (%lu bytes!) ",
                   static_cast<unsigned long>(message.length));
    } else {
      failure->set(-12, "Too short for a XQH (%lu bytes!) ",
                   static_cast<unsigned long>(message.length));
    }
    return false;
  }
  layout->message = message;
  return true;
}

void write_header_fields(const HeaderLayout& layout, DecoderOutput& out) {
  if (layout.kind == HeaderKind::kDeadLetter) {
    write_fields(layout.message, kDeadLetterFields, out);
  } else {
    write_fields(layout.message, kTransmissionFields, out);
  }
  out.set("TYPE", layout.header_name());
  out.set("NAME", layout.header_name());
}

KXMD embedded_descriptor(const HeaderLayout& layout) {
  KXMD descriptor;
  std::memcpy(&descriptor, layout.message.bytes + offsetof(KXXQH, MsgDesc), sizeof descriptor);
  return descriptor;
}

const char* header_zlist(HeaderKind kind) {
  return kind == HeaderKind::kDeadLetter
             ? "0 1 CCSI DQM DQN ENC FORM NAME PAN PAT PD PT REA TYPE"
             : "0 1 AID AOD AT BC CID CCSI ENC EXP FBK FORM MSG MSGID NAME PAN PAT PD PER PRI "
               "PT REP RQM RQN RTOQ RTOQM TYPE UID";
}

}  // namespace zolka
