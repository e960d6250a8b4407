// stem_converters.h: moving the four control records between REXX stems and
// their byte layouts.
//
// A stem is named by the script with its closing period (OD.); each field is
// the variable named by the stem name followed directly by a fixed suffix
// (OD.OT).  Input converters build a record from the script's variables
// before a client call, starting from the record's initial contents and
// taking only the variables that are present; output converters lay a record
// out into variables after the call and finish with a ZLIST variable naming
// the suffixes written.  None reports an outcome: a variable that cannot be
// read or set leaves its mark only in the trace.
#pragma once

#include <cstddef>

#include "core/frame.h"
#include "core/rexx_api.h"
#include "kxic.h"
#include "records/record_layout.h"

namespace zolka {

// Any record its layout describes.  `record` holds layout.record_size bytes.
void read_record_stem(const RecordLayout& layout, unsigned char* record, const RXSTRING& stem);
void write_record_stem(const RecordLayout& layout, const unsigned char* record,
                       const RXSTRING& stem);

// A function's record arguments, as its declaration says: argument `index`
// is a kRecordIn (or kRecordOut) stem of the declared layout, which must be
// the layout of Record.
void read_record_argument(const Call& call, size_t index, unsigned char* record, size_t size);
void write_record_argument(const Call& call, size_t index, const unsigned char* record,
                           size_t size);
template <typename Record>
void read_record(const Call& call, size_t index, Record* record) {
  read_record_argument(call, index, reinterpret_cast<unsigned char*>(record), sizeof *record);
}
template <typename Record>
void write_record(const Call& call, size_t index, const Record& record) {
  write_record_argument(call, index, reinterpret_cast<const unsigned char*>(&record),
                        sizeof record);
}

// The eight converters of the four records.
//
// Object descriptor.  A name that does not end in a period is itself the
// name of a queue (object type queue); no variable is read then.
void make_od_from_stem(KXOD* od, const RXSTRING& stem);
void make_stem_from_od(const KXOD* od, const RXSTRING& stem);

// Message descriptor.
void make_md_from_stem(KXMD* md, const RXSTRING& stem);
void make_stem_from_md(const KXMD* md, const RXSTRING& stem);

// Put-message options.
void make_po_from_stem(KXPMO* pmo, const RXSTRING& stem);
void make_stem_from_po(const KXPMO* pmo, const RXSTRING& stem);

// Get-message options.
void make_go_from_stem(KXGMO* gmo, const RXSTRING& stem);
void make_stem_from_go(const KXGMO* gmo, const RXSTRING& stem);

}  // namespace zolka
