// decoder_functions.h: the declarations of the package's message decoders,
// each defined beside its work in this folder.  The package's function
// table (package/function_table.cpp) exports and registers them.
#pragma once

#include "core/frame.h"

namespace zolka {

extern const FunctionSpec kHxtSpec;    // hxt_function.cpp
extern const FunctionSpec kEventSpec;  // event_function.cpp
extern const FunctionSpec kTmSpec;     // trigger_function.cpp

}  // namespace zolka
