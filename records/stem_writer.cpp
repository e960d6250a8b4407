// stem_writer.cpp: laying a record out into the script's stem variables.
//
// Numbers are written as the unsigned decimal of their 32 bits (-1 becomes
// 4294967295, which reads back as -1); text fields as their characters up to
// the first NUL or the whole width, trailing blanks kept; byte fields as
// exactly their width of raw bytes.  A write the interpreter refuses is only
// traced; the remaining writes go on.
#include <cstdint>
#include <cstring>

#include "core/number.h"
#include "core/text.h"
#include "core/variables.h"
#include "records/stem_fields.h"

namespace zolka {

namespace {

void write_field(const RecordField& field, const char* category, const unsigned char* record,
                 const RXSTRING& stem) {
  const char* at = reinterpret_cast<const char*>(record + field.offset);
  switch (field.kind) {
    case StemKind::kNumber: {
      int32_t number = 0;
      std::memcpy(&number, at, sizeof number);
      const NumberText text(number);
      set_stem_variable(category, stem, field.write_suffix, text.data(), text.size());
      break;
    }
    case StemKind::kText:
      set_stem_variable(category, stem, field.write_suffix, at, text_length(at, field.width));
      break;
    case StemKind::kBytes:
      set_stem_variable(category, stem, field.write_suffix, at, field.width);
      break;
    case StemKind::kNone:
      break;
  }
}

}  // namespace

void write_stem_fields(const RecordLayout& layout, const char* category,
                       const unsigned char* record, size_t record_size, const RXSTRING& stem) {
  if (record == nullptr || record_size != layout.record_size) return;
  for (size_t i = 0; i < layout.field_count; ++i) {
    const RecordField& field = layout.fields[i];
    if (field.kind == StemKind::kNone || field.write_suffix == nullptr) continue;
    write_field(field, category, record, stem);
  }
  set_stem_variable(category, stem, "ZLIST", layout.zlist, std::strlen(layout.zlist));
}

}  // namespace zolka
