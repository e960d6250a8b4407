// stem_converters.cpp: moving a control record between a stem and its
// bytes, for any record its layout describes (record_layout.h), with the one
// reader and the one writer (stem_fields.h); the eight converters and the
// record arguments are this pair applied to a layout.
//
// Reading writes its entering line, one line per variable read, the dump of
// the finished record, and its leaving line.  Writing writes its entering
// line, the dump of the record it lays out, one line per variable written
// (ZLIST included) and its leaving line.
#include "records/stem_converters.h"

#include <cassert>

#include "core/trace.h"
#include "core/var_name.h"
#include "records/layout_dump.h"
#include "records/stem_fields.h"

namespace zolka {

namespace {

template <typename Record>
unsigned char* bytes_of(Record* record) {
  return reinterpret_cast<unsigned char*>(record);
}
template <typename Record>
const unsigned char* bytes_of(const Record* record) {
  return reinterpret_cast<const unsigned char*>(record);
}

// A name that does not end in a period names the object rather than a stem.
bool names_a_stem(const RXSTRING& name) {
  const size_t length = text_length(name);
  return length > 0 && name.strptr[length - 1] == '.';
}

const RecordLayout& layout_of_argument(const Call& call, size_t index, ArgRole role, size_t size) {
  const ArgSpec& arg = call.spec().args[index];
  assert(arg.role == role && arg.layout != nullptr && arg.layout->record_size == size);
  (void)role;
  (void)size;
  return *arg.layout;
}

}  // namespace

void read_record_stem(const RecordLayout& layout, unsigned char* record, const RXSTRING& stem) {
  const StemConversion& trace = layout.reading;
  layout.initialise(record);
  TraceLine(trace.category) << "Entering " << trace.routine << " ";
  if (layout.from_plain_name != nullptr && !names_a_stem(stem)) {
    // No variables to read, and no leaving line.
    layout.from_plain_name(record, stem.strptr, text_length(stem));
    dump_record_when_traced(trace.category, layout, record);
    return;
  }
  read_stem_fields(layout, trace.category, record, layout.record_size, stem);
  dump_record_when_traced(trace.category, layout, record);
  TraceLine(trace.category) << "Leaving " << trace.routine << " ";
}

void write_record_stem(const RecordLayout& layout, const unsigned char* record,
                       const RXSTRING& stem) {
  const StemConversion& trace = layout.writing;
  TraceLine(trace.category) << "Entering " << trace.routine << " ";
  dump_record_when_traced(trace.category, layout, record);
  write_stem_fields(layout, trace.category, record, layout.record_size, stem);
  TraceLine(trace.category) << "Leaving " << trace.routine << " ";
}

void read_record_argument(const Call& call, size_t index, unsigned char* record, size_t size) {
  read_record_stem(layout_of_argument(call, index, ArgRole::kRecordIn, size), record,
                   call.arg(index));
}

void write_record_argument(const Call& call, size_t index, const unsigned char* record,
                           size_t size) {
  write_record_stem(layout_of_argument(call, index, ArgRole::kRecordOut, size), record,
                    call.arg(index));
}

void make_od_from_stem(KXOD* od, const RXSTRING& stem) {
  if (od != nullptr) read_record_stem(kObjectDescriptorLayout, bytes_of(od), stem);
}
void make_stem_from_od(const KXOD* od, const RXSTRING& stem) {
  if (od != nullptr) write_record_stem(kObjectDescriptorLayout, bytes_of(od), stem);
}
void make_md_from_stem(KXMD* md, const RXSTRING& stem) {
  if (md != nullptr) read_record_stem(kMessageDescriptorLayout, bytes_of(md), stem);
}
void make_stem_from_md(const KXMD* md, const RXSTRING& stem) {
  if (md != nullptr) write_record_stem(kMessageDescriptorLayout, bytes_of(md), stem);
}
void make_po_from_stem(KXPMO* pmo, const RXSTRING& stem) {
  if (pmo != nullptr) read_record_stem(kPutOptionsLayout, bytes_of(pmo), stem);
}
void make_stem_from_po(const KXPMO* pmo, const RXSTRING& stem) {
  if (pmo != nullptr) write_record_stem(kPutOptionsLayout, bytes_of(pmo), stem);
}
void make_go_from_stem(KXGMO* gmo, const RXSTRING& stem) {
  if (gmo != nullptr) read_record_stem(kGetOptionsLayout, bytes_of(gmo), stem);
}
void make_stem_from_go(const KXGMO* gmo, const RXSTRING& stem) {
  if (gmo != nullptr) write_record_stem(kGetOptionsLayout, bytes_of(gmo), stem);
}

}  // namespace zolka
