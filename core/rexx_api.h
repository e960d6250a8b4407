// rexx_api.h: the one place where the package includes the interpreter's
// application programming interface (variable pool, function registration,
// memory), so every file sees the same feature switches.
#pragma once

#define INCL_RXSHV
#define INCL_RXFUNC
#define INCL_RXSYSEXIT
#include <rexxsaa.h>

// Every exported REXX function has this form and is visible outside the module.
#define ZOLKA_FUNCTION(name)                                              \
  extern "C" __attribute__((visibility("default"))) APIRET APIENTRY name( \
      PCSZ called_name, ULONG argc, PRXSTRING argv, PCSZ queue_name, PRXSTRING result)
