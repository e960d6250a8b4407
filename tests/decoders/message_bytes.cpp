// message_bytes.cpp: binary message fixtures (see message_bytes.h).
#include "tests/decoders/message_bytes.h"

namespace zolka_test {

// Builds the binary test messages and the script text that carries them. Each structure's bytes()
// appends its fields to a Bytes buffer in layout order; the calls return the buffer itself, so one
// chain spells out one layout and moving a call shifts the fields after it. hex_literal and the
// data_stem functions then turn the result into REXX source. EventMessage collects its records in
// body_ as they are added and writes the header last, when the record count is known.
Bytes& Bytes::le32(int32_t value) {
  const uint32_t bits = static_cast<uint32_t>(value);
  // Shifting the value, not copying its memory, fixes the byte order on any host: 684 (0x2AC)
  // gives AC 02 00 00, and -2 gives FE FF FF FF.
  for (int shift = 0; shift < 32; shift += 8) data_.push_back(static_cast<char>(bits >> shift));
  return *this;
}

Bytes& Bytes::field(std::string_view text, size_t width) {
  std::string padded(text.substr(0, width));
  padded.resize(width, ' ');
  data_ += padded;
  return *this;
}

Bytes& Bytes::raw(std::string_view bytes) {
  data_.append(bytes);
  return *this;
}

std::string hex_literal(std::string_view bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string text = "'";
  // unsigned char keeps c >> 4 within 0 to 15; a negative char would index outside digits.
  for (unsigned char c : bytes) {
    text.push_back(digits[c >> 4]);
    text.push_back(digits[c & 15]);
  }
  return text + "'x";
}

std::string data_stem(std::string_view message, long claimed) {
  // A negative claim means the real length, so a script with a negative IN.0 needs
  // data_stem_claiming.
  return data_stem_claiming(
      message, std::to_string(claimed < 0 ? static_cast<long>(message.size()) : claimed));
}

std::string data_stem_claiming(std::string_view message, std::string_view claimed_text) {
  return "IN.0 = '" + std::string(claimed_text) + "'\nIN.1 = " + hex_literal(message) + "\n";
}

size_t count_variables(const ScriptRun& run, std::string_view prefix) {
  size_t count = 0;
  for (const auto& [name, value] : run.variables) {
    if (name.compare(0, prefix.size(), prefix) == 0) ++count;
  }
  return count;
}

std::string DeadLetter::bytes() const {
  Bytes b;
  b.raw("DLH ").le32(1).le32(reason).field(queue, 48).field(queue_manager, 48);
  b.le32(encoding).le32(ccsid).field(format, 8).le32(appl_type).field(appl_name, 28);
  b.field(date, 8).field(time, 8).raw(data);
  return b.str();
}

std::string TriggerMessage::bytes() const {
  Bytes b;
  b.raw(identifier).le32(version).field(queue, 48).field(process, 48).field(trigger_data, 64);
  b.le32(appl_type).field(appl_id, 256).field(env_data, 128).field(user_data, 128);
  return b.str();
}

std::string TriggerData::bytes() const {
  Bytes b;
  // raw does not pad, so version and appl_type must be four characters each for the later offsets
  // and the 732 total to hold.
  b.raw(identifier).raw(version).field(queue, 48).field(process, 48).field(trigger_data, 64);
  b.raw(appl_type).field(appl_id, 256).field(env_data, 128).field(user_data, 128);
  b.field(queue_manager, 48);
  return b.str();
}

EventMessage& EventMessage::integer(int32_t identifier, int32_t value) {
  return record(3, 16, identifier, Bytes().le32(value).str());
}

EventMessage& EventMessage::string(int32_t identifier, std::string_view value) {
  // Structure lengths are whole words; the padding is not part of the string.
  const size_t padded = (value.size() + 3) / 4 * 4;
  Bytes rest;
  rest.le32(1208).le32(static_cast<int32_t>(value.size())).raw(value);
  rest.raw(std::string(padded - value.size(), '\0'));
  // 20 covers five integers: type, structure length, identifier, 1208 and the unpadded string
  // length. A 5-byte value is padded to 8 and gives 28.
  return record(4, static_cast<int32_t>(20 + padded), identifier, rest.str());
}

EventMessage& EventMessage::integer_list(int32_t identifier,
                                         std::initializer_list<int32_t> values) {
  Bytes rest;
  rest.le32(static_cast<int32_t>(values.size()));
  for (int32_t v : values) rest.le32(v);
  return record(5, static_cast<int32_t>(16 + 4 * values.size()), identifier, rest.str());
}

EventMessage& EventMessage::string_list(int32_t identifier, size_t string_length,
                                        std::initializer_list<std::string_view> values) {
  Bytes items;
  for (std::string_view v : values) items.field(v, string_length);
  const size_t padded = (items.size() + 3) / 4 * 4;
  Bytes rest;
  rest.le32(1208).le32(static_cast<int32_t>(values.size()));
  rest.le32(static_cast<int32_t>(string_length)).raw(items.str());
  rest.raw(std::string(padded - items.size(), '\0'));
  // Here six integers precede the items. Three strings of length 5 take 15 bytes, padded to 16, so
  // the structure length is 40.
  return record(6, static_cast<int32_t>(24 + padded), identifier, rest.str());
}

EventMessage& EventMessage::record(int32_t type, int32_t structure_length, int32_t identifier,
                                   std::string_view rest) {
  // structure_length is written as given and not derived from rest, so a record can claim a length
  // that its bytes do not have.
  body_ += Bytes().le32(type).le32(structure_length).le32(identifier).raw(rest).str();
  ++records_;
  return *this;
}

std::string EventMessage::bytes() const {
  Bytes b;
  b.le32(type_).le32(36).le32(1).le32(command_).le32(1).le32(1).le32(1).le32(reason_);
  // The flag, not the value, decides, so count(0) is written as 0 even when records follow.
  b.le32(count_set_ ? count_ : records_);
  return b.str() + body_;
}

}  // namespace zolka_test
