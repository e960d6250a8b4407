// stem_trace.h: the trace line of one stem variable read or written.
#pragma once

#include <cstddef>

#include "core/rexx_api.h"
#include "core/var_name.h"

namespace zolka {

// Under `category`: "rc N name ->value<- shown/limit", where the value is
// shown up to its first NUL within `length` bytes and `shown` is the length
// of what is shown.
void trace_stem_variable(const char* category, ULONG rc, const VarName& name, const char* value,
                         size_t length, size_t limit);

}  // namespace zolka
