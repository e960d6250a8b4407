// object_functions.h: the declarations of the package's queue-manager
// functions, each defined beside its work in this folder.  The package's
// function table (package/function_table.cpp) exports and registers them.
#pragma once

#include "core/frame.h"

namespace zolka {

extern const FunctionSpec kConnSpec;    // connect.cpp
extern const FunctionSpec kDiscSpec;    // connect.cpp
extern const FunctionSpec kCmitSpec;    // connect.cpp
extern const FunctionSpec kBackSpec;    // connect.cpp
extern const FunctionSpec kOpenSpec;    // open_close.cpp
extern const FunctionSpec kCloseSpec;   // open_close.cpp
extern const FunctionSpec kPutSpec;     // put.cpp
extern const FunctionSpec kGetSpec;     // get_browse.cpp
extern const FunctionSpec kBrowseSpec;  // get_browse.cpp
extern const FunctionSpec kInqSpec;     // inquire_set.cpp
extern const FunctionSpec kSetSpec;     // inquire_set.cpp

}  // namespace zolka
