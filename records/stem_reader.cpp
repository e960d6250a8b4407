// stem_reader.cpp: building a record from the script's stem variables.
//
// A variable counts as present only when the interpreter fetched it without
// any flag, its value is not empty, and the value does not begin with the
// variable's own name (ignoring case): that is what an unset variable yields,
// and a variable set to its own name is treated alike.  A present value is
// converted by the field's kind; an absent one leaves the field as it was.
#include <cstdint>
#include <cstring>
#include <string_view>

#include "core/number.h"
#include "core/text.h"
#include "core/trace.h"
#include "core/var_name.h"
#include "core/variable_pool.h"
#include "records/stem_fields.h"

namespace zolka {

namespace {

char ascii_upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool begins_with_own_name(const char* value, size_t length, const VarName& name) {
  if (length < name.size()) return false;
  const char* own = name.c_str();
  for (size_t i = 0; i < name.size(); ++i) {
    if (ascii_upper(value[i]) != ascii_upper(own[i])) return false;
  }
  return true;
}

// Puts a present value into its field.
void store_value(const RecordField& field, unsigned char* at, const char* value, size_t length) {
  switch (field.kind) {
    case StemKind::kNumber: {
      const int32_t number = parse_number(value, length);
      std::memcpy(at, &number, sizeof number);
      break;
    }
    case StemKind::kText: {
      const size_t taken = text_length(value, length < field.width ? length : field.width);
      std::memset(at, 0, field.width);
      std::memcpy(at, value, taken);
      break;
    }
    case StemKind::kBytes: {
      const size_t taken = length < field.width ? length : field.width;
      std::memset(at, 0, field.width);
      std::memcpy(at, value, taken);
      break;
    }
    case StemKind::kNone:
      break;
  }
}

void read_field(const RecordField& field, const char* category, unsigned char* record,
                const RXSTRING& stem) {
  VarName name(stem, field.read_suffix);
  char value[kBufferSize];
  size_t length = 0;
  ULONG rc = RXSHV_MEMFL;
  if (name.ok()) {
    rc = pool_fetch_into(name.c_str(), name.size(), value, sizeof value, &length);
  } else {
    std::memset(value, 0, sizeof value);
  }
  const bool present = rc == 0 && length > 0 && !begins_with_own_name(value, length, name);
  size_t limit = kBufferSize;
  if (present) {
    store_value(field, record + field.offset, value, length);
    if (field.kind != StemKind::kNumber) limit = field.width;
  }
  if (!field.trace_read) return;
  // A byte field's line shows no more than the field holds.
  size_t shown_length = length;
  if (field.kind == StemKind::kBytes && shown_length > field.width) shown_length = field.width;
  TraceLine(category).variable(rc, std::string_view(name.c_str(), name.size()), value, shown_length,
                               limit);
}

}  // namespace

void read_stem_fields(const RecordLayout& layout, const char* category, unsigned char* record,
                      size_t record_size, const RXSTRING& stem) {
  if (record == nullptr || record_size != layout.record_size) return;
  for (size_t i = 0; i < layout.field_count; ++i) {
    const RecordField& field = layout.fields[i];
    if (field.kind == StemKind::kNone || field.read_suffix == nullptr) continue;
    read_field(field, category, record, stem);
  }
}

}  // namespace zolka
