// lifecycle.cpp: ZOLKAINIT, ZOLKACONS and ZOLKATERM, the package's life:
// publish the constants and register the functions, publish again, and
// remove every registration and the package mutex.
//
// The three ignore their arguments and never fail from the script's point
// of view: registration and variable-pool failures are only traced.
#include "core/lifecycle.h"

#include <cstdio>
#include <cstring>

#include "core/frame.h"
#include "core/rexx_api.h"
#include "core/setcons.h"
#include "core/trace.h"
#include "objects/package_mutex.h"

namespace zolka {

namespace {
APIRET deliver(PRXSTRING result, const char* text) {
  return deliver_result(result, text, std::strlen(text));
}
}  // namespace

}  // namespace zolka

using namespace zolka;

ZOLKA_FUNCTION(ZOLKAINIT) {
  TraceLine("INIT") << "Entering ZOLKAinit";
  // A previous ZOLKATERM may have destroyed the mutex: make it usable again.
  package_mutex().recreate();
  setcons();
  for (const char* function : kRegistrationList) {
    ULONG rc = RexxRegisterFunctionDll(function, kModuleName, function);
    TraceLine("INIT") << "Registration of " << function << " RC " << rc;
  }
  APIRET status = deliver(result, kInitResult);
  TraceLine("INIT") << "Leaving ZOLKAinit ";
  return status;
}

ZOLKA_FUNCTION(ZOLKACONS) {
  TraceLine("INIT") << "Entering ZOLKAcons";
  setcons();
  APIRET status = deliver(result, kConsResult);
  TraceLine("INIT") << "Leaving ZOLKAcons ";
  return status;
}

ZOLKA_FUNCTION(ZOLKATERM) {
  TraceLine("TERM") << "Entering ZOLKAterm";
  auto deregister = [](const char* function) {
    ULONG rc = RexxDeregisterFunction(function);
    TraceLine("TERM") << "Deregistration of " << function << " RC " << rc;
  };
  for (const char* function : kRegistrationList) deregister(function);
  deregister("ZOLKAINIT");

  TraceLine("INIT") << "Deleting the Mutex ";
  package_mutex().destroy_lock();
  TraceLine("INIT") << " Mutex deletion rc " << 1 << " (F0 T1) ";
  TraceLine("INIT") << "Deleting the Mutex base ";
  package_mutex().destroy_mutex();
  TraceLine("INIT") << " Mutex base deletion rc " << 1 << " (F0 T1) ";

  APIRET status = deliver(result, kTermResult);
  TraceLine("TERM") << "Leaving ZOLKAterm ";
  return status;
}
