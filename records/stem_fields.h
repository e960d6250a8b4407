// stem_fields.h: the one stem reader and the one stem writer, driven by a
// record's field table (record_layout.h).
//
// The stem name is the script's argument text up to a first NUL, used
// exactly as given: each variable is that text followed directly by the
// field's suffix, built at whatever length it needs.  Neither routine
// reports an outcome; every variable leaves one trace line under `category`
// (except fields whose table row says their read is not traced).
#pragma once

#include <cstddef>

#include "core/rexx_api.h"
#include "records/record_layout.h"

namespace zolka {

// Reads every field with a read suffix, in table order, into `record`
// (`record_size` bytes, which must be the layout's size; otherwise nothing
// is read).  A field whose variable is absent keeps what the record held.
void read_stem_fields(const RecordLayout& layout, const char* category, unsigned char* record,
                      size_t record_size, const RXSTRING& stem);

// Writes every field with a write suffix, in table order, from `record`, then
// the layout's ZLIST variable.
void write_stem_fields(const RecordLayout& layout, const char* category,
                       const unsigned char* record, size_t record_size, const RXSTRING& stem);

}  // namespace zolka
