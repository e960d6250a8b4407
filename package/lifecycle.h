// lifecycle.h: the declarations of ZOLKAINIT, ZOLKACONS and ZOLKATERM, the
// package's life (lifecycle.cpp).
#pragma once

#include "core/frame.h"

namespace zolka {

extern const FunctionSpec kInitSpec;
extern const FunctionSpec kConsSpec;
extern const FunctionSpec kTermSpec;

}  // namespace zolka
