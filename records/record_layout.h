// record_layout.h: the four control records described as data.
//
// One table per record lists every field in the record's order: its name
// (as the dumps show it), offset and width, how the dump shows it, and how
// the record's stem carries it (kind, the suffix read and the suffix
// written).  The one stem reader, the one stem writer and the one dump walk
// these tables; the layout also gives the record's initial contents and the
// trace names of its two converters, so the converters are only the tables
// walked.
// Offsets and widths are taken from the record types in kxic.h, and each
// table is checked at compile time to cover its record exactly, so a table
// can never send a copy past the end of a record.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zolka {

// How a dump shows a field.
enum class DumpForm : uint8_t {
  kInteger,     // "%ld <%lx> " of the signed 32-bit value
  kCharacters,  // raw bytes, then bytes of 0x80 and above sign-extended ("ff80")
  kBytes,       // raw bytes, then every byte as its plain value ("80")
};

// How a stem carries a field.
enum class StemKind : uint8_t {
  kNone,    // not in the stem (Structid, Version, the get-option signals)
  kNumber,  // decimal text; 32-bit integer in the record
  kText,    // characters up to the first NUL, at most the width
  kBytes,   // exactly the width in raw bytes, NULs included
};

struct RecordField {
  const char* name;  // the field's name in dumps
  size_t offset;
  size_t width;
  DumpForm dump;
  StemKind kind;
  const char* read_suffix;   // nullptr: never read from a stem
  const char* write_suffix;  // nullptr: never written to a stem
  bool trace_read;           // whether reading the field writes a variable line
};

// How a record travels between a stem and its bytes, as the trace tells it:
// the category of the converter's lines and the routine that its entering
// and leaving lines name.
struct StemConversion {
  const char* category;  // "MMD"
  const char* routine;   // "make_md_from_stem"
};

struct RecordLayout {
  const char* title;  // the record's name, leading the first dump line
  size_t indent;      // columns before each field name in the dump
  const RecordField* fields;
  size_t field_count;
  size_t record_size;
  const char* zlist;  // the ZLIST value that the output converter sets
  // The record's initial contents, which a stem's variables then change.
  void (*initialise)(unsigned char* record);
  StemConversion reading;  // from a stem into the record
  StemConversion writing;  // from the record into a stem
  // Set when a name without a final period names the record's object
  // itself rather than a stem (the object descriptor: a queue's name).
  void (*from_plain_name)(unsigned char* record, const char* name, size_t length) = nullptr;
};

// True when `fields` lie one after another from offset 0 with no gap and end
// exactly at `record_size`, every integer is 4 bytes wide, every stem field
// names its suffixes, and the title fits its indent.
template <size_t N>
constexpr bool covers_record_exactly(const RecordField (&fields)[N], size_t record_size,
                                     size_t title_length, size_t indent) {
  if (title_length >= indent) return false;
  size_t next = 0;
  for (const RecordField& field : fields) {
    if (field.offset != next || field.width == 0) return false;
    if (field.dump == DumpForm::kInteger && field.width != 4) return false;
    if (field.kind == StemKind::kNumber && field.width != 4) return false;
    if (field.kind != StemKind::kNone && field.write_suffix == nullptr) return false;
    if (field.kind == StemKind::kNone && (field.read_suffix || field.write_suffix)) return false;
    next += field.width;
  }
  return next == record_size;
}

// The name, offset and width of a record field, for a table row.
#define ZOLKA_FIELD(Record, Field) #Field, offsetof(Record, Field), sizeof(Record::Field)

extern const RecordLayout kObjectDescriptorLayout;
extern const RecordLayout kMessageDescriptorLayout;
extern const RecordLayout kPutOptionsLayout;
extern const RecordLayout kGetOptionsLayout;

}  // namespace zolka
