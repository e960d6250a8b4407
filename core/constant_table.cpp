// constant_table.cpp: the published constants: every constant of the client
// library in family order, then the three byte strings, the five status
// variables with their initial value, and the end marker.
#include "core/constant_table.h"

#include "kxic.h"

namespace zolka {

const ConstantRecord kConstantTable[] = {
#define KX_NUMBER(name, value) {#name, (value), kConstantNumber},
#define KX_REASON(name, value) {#name, (value), kConstantReason},
#include "kx_constants.def"
#undef KX_NUMBER
#undef KX_REASON
    // Byte strings: "no identifier" values, as many NULs as the value says.
    {"KXAT_NONE", 16, kConstantBytes},
    {"KXCI_NONE", 24, kConstantBytes},
    {"KXMI_NONE", 24, kConstantBytes},
    // The status variables, set to "0".
    {"ZOLKA.LASTMSG", 0, kConstantNumber},
    {"ZOLKA.LASTRC", 0, kConstantNumber},
    {"ZOLKA.LASTCC", 0, kConstantNumber},
    {"ZOLKA.LASTAC", 0, kConstantNumber},
    {"ZOLKA.LASTOP", 0, kConstantNumber},
    {"?", 0, kConstantNumber},
};

const size_t kConstantTableSize = sizeof kConstantTable / sizeof kConstantTable[0];
static_assert(sizeof kConstantTable / sizeof kConstantTable[0] == 832,
              "the published table holds 832 records");

}  // namespace zolka
