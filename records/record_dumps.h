// record_dumps.h: whole control records written to the trace, one line per
// field in the record's order (the value in its own form and in hexadecimal),
// then an empty line.  The caller tests its trace category once and calls
// the dump only when it is on.
#pragma once

#include "kxic.h"

namespace zolka {

void dump_od(const KXOD& od);
void dump_md(const KXMD& md);
void dump_pmo(const KXPMO& pmo);
void dump_gmo(const KXGMO& gmo);

}  // namespace zolka
