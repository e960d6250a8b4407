// function_table.cpp: the table of the package's functions and their
// exported entry points (see function_table.h).
//
// Each entry point hands the interpreter's call to the frame with the
// function's declaration and the object table's answers about the calling
// thread's connection; the rows below are the only place the entry points
// are written.
#include "package/function_table.h"

#include <array>

#include "decoders/decoder_functions.h"
#include "objects/object_functions.h"
#include "objects/thread_ownership.h"
#include "package/lifecycle.h"

// One row per function, in the order of the reference: the exported entry
// point, its declaration, and its place in ZOLKAINIT's registration list.
#define ZOLKA_PACKAGE_FUNCTIONS(ROW) \
  ROW(ZOLKAINIT, kInitSpec, 0)       \
  ROW(ZOLKACONS, kConsSpec, 13)      \
  ROW(ZOLKATERM, kTermSpec, 16)      \
  ROW(ZOLKACONN, kConnSpec, 1)       \
  ROW(ZOLKADISC, kDiscSpec, 2)       \
  ROW(ZOLKACMIT, kCmitSpec, 9)       \
  ROW(ZOLKABACK, kBackSpec, 10)      \
  ROW(ZOLKAOPEN, kOpenSpec, 3)       \
  ROW(ZOLKACLOSE, kCloseSpec, 4)     \
  ROW(ZOLKAPUT, kPutSpec, 6)         \
  ROW(ZOLKAGET, kGetSpec, 5)         \
  ROW(ZOLKABROWSE, kBrowseSpec, 11)  \
  ROW(ZOLKAINQ, kInqSpec, 7)         \
  ROW(ZOLKASET, kSetSpec, 8)         \
  ROW(ZOLKAHXT, kHxtSpec, 12)        \
  ROW(ZOLKAEVENT, kEventSpec, 14)    \
  ROW(ZOLKATM, kTmSpec, 15)

#define ZOLKA_ENTRY_POINT(entry, declaration, registration)                                       \
  ZOLKA_FUNCTION(entry) {                                                                         \
    return zolka::run_function(zolka::declaration, zolka::kThreadConnection, argc, argv, result); \
  }
ZOLKA_PACKAGE_FUNCTIONS(ZOLKA_ENTRY_POINT)
#undef ZOLKA_ENTRY_POINT

namespace zolka {

namespace {

#define ZOLKA_TABLE_ROW(entry, declaration, registration) {declaration, entry, registration},
constexpr PackageFunction kFunctions[] = {ZOLKA_PACKAGE_FUNCTIONS(ZOLKA_TABLE_ROW)};
#undef ZOLKA_TABLE_ROW
constexpr size_t kFunctionCount = sizeof kFunctions / sizeof kFunctions[0];

// The rows by registration place, ZOLKAINIT (place 0) last.  Every place
// from 1 must be taken exactly once.
constexpr std::array<const PackageFunction*, kFunctionCount> by_registration() {
  std::array<const PackageFunction*, kFunctionCount> order{};
  for (const PackageFunction& function : kFunctions) {
    const size_t slot = function.registration == 0 ? kFunctionCount - 1 : function.registration - 1;
    if (slot >= kFunctionCount || order[slot] != nullptr) return {};
    order[slot] = &function;
  }
  return order;
}
constexpr std::array<const PackageFunction*, kFunctionCount> kRegistrationOrder = by_registration();
static_assert(kRegistrationOrder.back() != nullptr && kRegistrationOrder.back()->registration == 0,
              "each registration place is taken once, and one function is the script's own");

}  // namespace

std::span<const PackageFunction> package_functions() {
  return kFunctions;
}

std::span<const PackageFunction* const> registration_order() {
  return kRegistrationOrder;
}

}  // namespace zolka
