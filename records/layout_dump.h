// layout_dump.h: the record dump of any record described by a field table.
#pragma once

#include "records/record_layout.h"

namespace zolka {

// Writes one trace line per field of `record` (layout.record_size bytes) in
// table order, then an empty line.  Makes no trace test of its own.
void dump_record(const RecordLayout& layout, const unsigned char* record);

// Tests `category` once and, when it is on, dumps the record.
void dump_record_when_traced(const char* category, const RecordLayout& layout,
                             const unsigned char* record);

}  // namespace zolka
