// message_field.h: a field of a message format (kx_formats.h) that a
// decoder lays out under a suffix of its output stem.  A row takes the
// field's name, offset and width from the format's structure with the
// records' field macro (ZOLKA_FIELD), so no width is typed by hand.
#pragma once

#include <cstddef>
#include <span>

#include "records/record_layout.h"

namespace zolka {

struct MessageField {
  const char* suffix;
  const char* field;  // the field's name in the structure
  size_t offset;
  size_t width;
  // kNumber: a 32-bit integer, written as an unsigned number; kText:
  // characters up to a first NUL, trailing blanks kept.
  StemKind kind;
};

// Every number is a 32-bit integer, every other field text.
constexpr bool are_sound_fields(std::span<const MessageField> fields) {
  for (const MessageField& f : fields) {
    if (f.kind == StemKind::kNumber ? f.width != 4 : f.kind != StemKind::kText) return false;
  }
  return true;
}

}  // namespace zolka
