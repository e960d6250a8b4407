// lifecycle.cpp: ZOLKAINIT, ZOLKACONS and ZOLKATERM, the package's life:
// publish the constants and register the functions, publish again, and
// remove every registration and retire the package mutex.
//
// The three take the frame's lifecycle course (core/frame.h): they ignore
// their arguments and never fail from the script's point of view;
// registration and variable-pool failures are only traced.
#include "package/lifecycle.h"

#include "core/setcons.h"
#include "core/trace.h"
#include "objects/package_mutex.h"
#include "package/function_table.h"

namespace zolka {

namespace {

void initialise(Call& call) {
  // A previous ZOLKATERM may have destroyed the mutex: make it usable again.
  package_mutex().recreate();
  setcons();
  for (const PackageFunction* function : registration_order()) {
    if (function->registration == 0) continue;  // the script registered ZOLKAINIT itself
    const char* name = function->declaration.name;
    ULONG rc = RexxRegisterFunctionDll(name, kModuleName, name);
    call.trace() << "Registration of " << name << " RC " << rc;
  }
}

void publish_constants(Call&) {
  setcons();
}

void terminate(Call& call) {
  for (const PackageFunction* function : registration_order()) {
    const char* name = function->declaration.name;
    ULONG rc = RexxDeregisterFunction(name);
    call.trace() << "Deregistration of " << name << " RC " << rc;
  }
  // The mutex lines belong to ZOLKAINIT's category, which makes the mutex
  // usable again.
  const char* mutex_category = kInitSpec.category;
  TraceLine(mutex_category) << "Deleting the Mutex ";
  package_mutex().destroy_lock();
  TraceLine(mutex_category) << " Mutex deletion rc " << 1 << " (F0 T1) ";
  TraceLine(mutex_category) << "Deleting the Mutex base ";
  package_mutex().destroy_mutex();
  TraceLine(mutex_category) << " Mutex base deletion rc " << 1 << " (F0 T1) ";
}

}  // namespace

constexpr FunctionSpec kInitSpec = {
    .name = "ZOLKAINIT",
    .trace_name = "ZOLKAinit",
    .category = "INIT",
    .work = initialise,
    .lifecycle_result = "0 0 0 ZOLKAINIT OK ZOLKA Rexx KX Functions Version 3.0 are now available",
};
constexpr FunctionSpec kConsSpec = {
    .name = "ZOLKACONS",
    .trace_name = "ZOLKAcons",
    .category = "INIT",
    .work = publish_constants,
    .lifecycle_result = "0 0 0 ZOLKACONS OK ",
};
constexpr FunctionSpec kTermSpec = {
    .name = "ZOLKATERM",
    .trace_name = "ZOLKAterm",
    .category = "TERM",
    .work = terminate,
    .lifecycle_result = "0 0 0 ZOLKATERM OK Rexx KX Functions are no longer available ",
};
static_assert(is_complete_declaration(kInitSpec) && is_complete_declaration(kConsSpec) &&
              is_complete_declaration(kTermSpec));

}  // namespace zolka
