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

#include "core/rexx_api.h"
#include "kxic.h"

namespace zolka {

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
