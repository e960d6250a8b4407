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
}  // namespace
}  // namespace zolka
