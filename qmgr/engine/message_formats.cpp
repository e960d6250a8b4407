// message_formats.cpp: building trigger, event, transmission and
// dead-letter messages (see message_formats.h).
#include "engine/message_formats.h"

#include <cstddef>
#include <cstring>

#include "engine/message_context.h"
#include "engine/names.h"

namespace kxqm {

namespace {

// Builds messages as flat byte vectors: a fixed header structure is filled in, copied in raw, and
// followed by message data or further records. Transmission and dead-letter messages put a header
// before the caller's data, a trigger message is the structure alone, and an EventMessage grows
// record by record while the count in its header is kept in step. system_descriptor makes the
// matching descriptor for messages the queue manager puts itself, using the identifier and context
// functions of message_context.
template <std::size_t N>
void pad(char (&field)[N], std::string_view value) {
  pad_into_field(field, N, value);
}

// Grows the vector and copies into its new end (GCC 12 warns falsely of an
// overflow when a record is inserted as a range).
void append_record(Bytes* out, const void* p, std::size_t n) {
  // The old size is where the new bytes start. The resize may move the buffer, so p must not point
  // into the vector itself.
  const std::size_t at = out->size();
  out->resize(at + n);
  std::memcpy(out->data() + at, p, n);
}

}  // namespace

Bytes make_xmit_message(const KXMD& md, std::string_view remote_queue, std::string_view remote_qmgr,
                        std::span<const std::uint8_t> data) {
  KXXQH h;
  // The structure is copied out as raw bytes, so zeroing it first gives unset fields, and any
  // padding, a defined value.
  std::memset(&h, 0, sizeof h);
  std::memcpy(h.Structid, KXXQH_STRUC_ID, 4);
  h.Version = KXXQH_VERSION_1;
  pad(h.RemoteQName, remote_queue);
  pad(h.RemoteQMgrName, remote_qmgr);
  h.MsgDesc = md;
  Bytes out;
  out.reserve(sizeof h + data.size());
  append_record(&out, &h, sizeof h);
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

bool read_xmit_header(std::span<const std::uint8_t> message, KXXQH* out) {
  // A message shorter than the header leaves out untouched. Past this check out is overwritten
  // even when the result is false, so its contents count only on true.
  if (message.size() < sizeof(KXXQH)) return false;
  // Copied rather than cast, because the bytes of a message need not be aligned for the structure.
  std::memcpy(out, message.data(), sizeof *out);
  return std::memcmp(out->Structid, KXXQH_STRUC_ID, 4) == 0 && out->Version == KXXQH_VERSION_1 &&
         std::memcmp(out->MsgDesc.Structid, KXMD_STRUC_ID, 4) == 0;
}

Bytes make_dead_letter(const KXMD& md, KXLONG reason, std::string_view dest_queue,
                       std::string_view dest_qmgr, std::string_view put_appl_name,
                       std::span<const std::uint8_t> data) {
  KXDLH h;
  std::memset(&h, 0, sizeof h);
  std::memcpy(h.Structid, KXDLH_STRUC_ID, 4);
  h.Version = KXDLH_VERSION_1;
  h.Reason = reason;
  pad(h.DestQName, dest_queue);
  pad(h.DestQMgrName, dest_qmgr);
  // The data after the header is described by what the message's own
  // descriptor said about it.
  h.Encoding = md.Encoding;
  // These fields, with Encoding and Format, are taken over so that whoever removes the header can
  // still interpret the data behind it.
  h.CodedCharSetId = md.CodedCharSetId;
  std::memcpy(h.Format, md.Format, sizeof h.Format);
  // A scratch descriptor, used to get the current date and time in field form. The header thus
  // records when the dead letter was made, not when md was put.
  KXMD now;
  kx_init_md(&now);
  set_origin_context(&now);
  h.PutApplType = KXAT_QMGR;
  pad(h.PutApplName, put_appl_name);
  std::memcpy(h.PutDate, now.PutDate, sizeof h.PutDate);
  std::memcpy(h.PutTime, now.PutTime, sizeof h.PutTime);
  Bytes out;
  out.reserve(sizeof h + data.size());
  append_record(&out, &h, sizeof h);
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

Bytes make_trigger_message(std::string_view queue, std::string_view trigger_data,
                           const ProcessDefinition& process) {
  KXTM tm;
  std::memset(&tm, 0, sizeof tm);
  std::memcpy(tm.Structid, KXTM_STRUC_ID, 4);
  tm.Version = KXTM_VERSION_1;
  pad(tm.QName, queue);
  pad(tm.ProcessName, process.name);
  pad(tm.TriggerData, trigger_data);
  tm.ApplType = process.appl_type;
  pad(tm.ApplId, process.appl_id);
  pad(tm.EnvData, process.env_data);
  pad(tm.UserData, process.user_data);
  Bytes out;
  append_record(&out, &tm, sizeof tm);
  return out;
}

EventMessage::EventMessage(KXLONG command, KXLONG reason) {
  KXCFH h;
  std::memset(&h, 0, sizeof h);
  h.Type = KXCFT_EVENT;
  h.StrucLength = KXCFH_STRUC_LENGTH;
  h.Version = KXCFH_VERSION_1;
  h.Command = command;
  h.MsgSeqNumber = 1;
  h.Control = KXCFC_LAST;
  h.CompCode = KXCC_WARNING;
  h.Reason = reason;
  h.ParameterCount = 0;
  // The header must be the first thing appended: count_parameter finds ParameterCount by its
  // offset from the start of the bytes.
  append(&h, sizeof h);
}

void EventMessage::append(const void* p, std::size_t n) {
  append_record(&bytes_, p, n);
}

void EventMessage::count_parameter() {
  KXLONG count;
  // Read and written back through memcpy, as the header exists only as bytes in the vector. Each
  // added parameter raises the count by one, so bytes() gives a consistent message after any of
  // them.
  std::memcpy(&count, bytes_.data() + offsetof(KXCFH, ParameterCount), sizeof count);
  ++count;
  std::memcpy(bytes_.data() + offsetof(KXCFH, ParameterCount), &count, sizeof count);
}

EventMessage& EventMessage::integer(KXLONG parameter, KXLONG value) {
  KXCFIN p{KXCFT_INTEGER, KXCFIN_STRUC_LENGTH, parameter, value};
  append(&p, sizeof p);
  count_parameter();
  return *this;
}

EventMessage& EventMessage::string(KXLONG parameter, std::string_view value) {
  // Records stay aligned on four bytes: the string is padded with blanks.
  std::size_t padded = (value.size() + 3) / 4 * 4;
  // The record length includes the padding, the string length does not: a 5-character value is
  // padded to 8, giving sizeof(KXCFST) + 8 and 5.
  KXCFST p{KXCFT_STRING, static_cast<KXLONG>(sizeof(KXCFST) + padded), parameter, 0,
           static_cast<KXLONG>(value.size())};
  append(&p, sizeof p);
  append(value.data(), value.size());
  bytes_.insert(bytes_.end(), padded - value.size(), ' ');
  count_parameter();
  return *this;
}

KXMD system_descriptor(const char* format, std::string_view qmgr_name) {
  KXMD md;
  kx_init_md(&md);
  // Copies the full field width, so format must have that many readable bytes; a shorter literal
  // would be read past its end.
  std::memcpy(md.Format, format, sizeof md.Format);
  md.Persistence = KXPER_NOT_PERSISTENT;
  new_message_id(md.MsgId);
  set_identity_context(&md);
  set_origin_context(&md);
  // Must follow set_origin_context, which fills in the default type and the running program's
  // name.
  md.PutApplType = KXAT_QMGR;
  pad(md.PutApplName, qmgr_name);
  return md;
}

}  // namespace kxqm
