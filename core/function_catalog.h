// function_catalog.h: the declarations of the fourteen REXX functions that
// run the common frame (frame.h), gathered in one list.
//
// Each declaration is defined beside its function's work (objects/,
// decoders/); this list lets what must see all of them at once, the
// reference generator and the tests that hold the reference to the
// behaviour, read them without a copy.  ZOLKAINIT, ZOLKACONS and ZOLKATERM do
// not run the frame; lifecycle.h declares them.
#pragma once

#include <cstddef>

#include "core/frame.h"

namespace zolka {

extern const FunctionSpec kConnSpec;
extern const FunctionSpec kDiscSpec;
extern const FunctionSpec kCmitSpec;
extern const FunctionSpec kBackSpec;
extern const FunctionSpec kOpenSpec;
extern const FunctionSpec kCloseSpec;
extern const FunctionSpec kPutSpec;
extern const FunctionSpec kGetSpec;
extern const FunctionSpec kBrowseSpec;
extern const FunctionSpec kInqSpec;
extern const FunctionSpec kSetSpec;
extern const FunctionSpec kHxtSpec;
extern const FunctionSpec kEventSpec;
extern const FunctionSpec kTmSpec;

// The fourteen, in the order of the reference: connection, objects,
// messages, attributes, then the message decoders.
inline constexpr size_t kCatalogSize = 14;
extern const FunctionSpec* const kFunctionCatalog[kCatalogSize];

}  // namespace zolka
