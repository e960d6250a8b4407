// pending_functions.cpp: the functions whose work is not built yet.  Each
// answers with its "UNKNOWN FAILURE" text and pretends nothing else; the
// entries leave this file as the functions are built.
#include "core/frame.h"

namespace zolka {
namespace {
#define ZOLKA_PENDING(name, trace_name, category)                          \
  constexpr FunctionSpec k##name##Pending{#name, trace_name, category, nullptr, 0, nullptr}; \
  }                                                                        \
  }                                                                        \
  ZOLKA_FUNCTION(name) {                                                   \
    zolka::Call call(zolka::k##name##Pending, 0, argv);                    \
    return call.finish(result);                                            \
  }                                                                        \
  namespace zolka {                                                        \
  namespace {
ZOLKA_PENDING(ZOLKACONN, "ZOLKAconn", "CONN")
ZOLKA_PENDING(ZOLKADISC, "ZOLKAdisc", "DISC")
ZOLKA_PENDING(ZOLKACMIT, "ZOLKAcmit", "CMIT")
ZOLKA_PENDING(ZOLKABACK, "ZOLKAback", "BACK")
ZOLKA_PENDING(ZOLKAOPEN, "ZOLKAopen", "OPEN")
ZOLKA_PENDING(ZOLKACLOSE, "ZOLKAclose", "CLOSE")
ZOLKA_PENDING(ZOLKAPUT, "ZOLKAput", "PUT")
ZOLKA_PENDING(ZOLKAGET, "ZOLKAget", "GET")
ZOLKA_PENDING(ZOLKABROWSE, "ZOLKAbrowse", "BRO")
ZOLKA_PENDING(ZOLKAINQ, "ZOLKAinq", "INQ")
ZOLKA_PENDING(ZOLKASET, "ZOLKAset", "SET")
ZOLKA_PENDING(ZOLKAHXT, "ZOLKAhxt", "HXT")
ZOLKA_PENDING(ZOLKAEVENT, "ZOLKAevent", "EVENT")
ZOLKA_PENDING(ZOLKATM, "ZOLKAtm", "TM")
}  // namespace
}  // namespace zolka
