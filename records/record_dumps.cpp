// record_dumps.cpp: the record dumps (see record_dumps.h and layout_dump.h).
//
// A line is the label (the record's name or blanks up to the indent, the
// field name in 16 columns, a colon), the value in its own form, and its
// hexadecimal form in angle brackets, then a blank.  Character fields are
// written byte for byte, NULs included, and a byte of 0x80 or above shows in
// the brackets as its sign-extended 16-bit value ("ff80"); byte fields show
// every byte as its plain value ("80").
#include "records/record_dumps.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/trace.h"
#include "records/layout_dump.h"

namespace zolka {

namespace {

void append_label(TraceLine& line, const RecordLayout& layout, bool first,
                  const RecordField& field) {
  char label[64];  // an indent of at most 6, a name of at most 16, a colon
  const int length =
      std::snprintf(label, sizeof label, "%-*s%-16s:", static_cast<int>(layout.indent),
                    first ? layout.title : "", field.name);
  if (length > 0) line << label;
}

void append_integer(TraceLine& line, const unsigned char* at) {
  int32_t value = 0;
  std::memcpy(&value, at, sizeof value);
  char text[48];
  std::snprintf(text, sizeof text, "%ld <%lx> ", static_cast<long>(value),
                static_cast<unsigned long>(static_cast<uint32_t>(value)));
  line << text;
}

void append_bytes(TraceLine& line, const unsigned char* at, size_t width, bool sign_extend) {
  line.bytes(reinterpret_cast<const char*>(at), width);
  line << " <";
  for (size_t i = 0; i < width; ++i) {
    unsigned value = at[i];
    if (sign_extend && value >= 0x80) {
      value = static_cast<uint16_t>(static_cast<int16_t>(static_cast<int8_t>(at[i])));
    }
    char hex[8];
    std::snprintf(hex, sizeof hex, "%x", value);
    line << hex;
  }
  line << "> ";
}

}  // namespace

void dump_record(const RecordLayout& layout, const unsigned char* record) {
  for (size_t i = 0; i < layout.field_count; ++i) {
    const RecordField& field = layout.fields[i];
    TraceLine line(TraceLine::AlreadyTested{}, true);
    append_label(line, layout, i == 0, field);
    const unsigned char* at = record + field.offset;
    switch (field.dump) {
      case DumpForm::kInteger:
        append_integer(line, at);
        break;
      case DumpForm::kCharacters:
        append_bytes(line, at, field.width, true);
        break;
      case DumpForm::kBytes:
        append_bytes(line, at, field.width, false);
        break;
    }
  }
  TraceLine empty_line(TraceLine::AlreadyTested{}, true);
}

void dump_record_when_traced(const char* category, const RecordLayout& layout,
                             const unsigned char* record) {
  if (trace_wanted(category)) dump_record(layout, record);
}

void dump_od(const KXOD& od) {
  dump_record(kObjectDescriptorLayout, reinterpret_cast<const unsigned char*>(&od));
}

void dump_md(const KXMD& md) {
  dump_record(kMessageDescriptorLayout, reinterpret_cast<const unsigned char*>(&md));
}

void dump_pmo(const KXPMO& pmo) {
  dump_record(kPutOptionsLayout, reinterpret_cast<const unsigned char*>(&pmo));
}

void dump_gmo(const KXGMO& gmo) {
  dump_record(kGetOptionsLayout, reinterpret_cast<const unsigned char*>(&gmo));
}

}  // namespace zolka
