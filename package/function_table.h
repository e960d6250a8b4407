// function_table.h: the seventeen REXX functions of the package, in one
// table.
//
// A row names a function's exported entry point and its declaration (its
// name, arguments, failures and work: core/frame.h), which is defined beside
// the work in objects/, decoders/ or lifecycle.cpp.  Everything that needs
// the whole set of functions reads it here: ZOLKAINIT registers them and
// ZOLKATERM removes them, the reference generator writes one page per row,
// and the tests call each of them by its name.  A new function is its
// declaration and work in the folder it belongs to, plus one row of
// function_table.cpp.
#pragma once

#include <cstddef>
#include <span>

#include "core/frame.h"
#include "core/rexx_api.h"

namespace zolka {

// The module the functions are exported from and registered under.
inline constexpr char kModuleName[] = "ZOLKA";

struct PackageFunction {
  const FunctionSpec& declaration;
  RexxFunctionHandler* entry_point;  // exported under declaration.name
  // The function's place in the list ZOLKAINIT registers, from 1; 0 for
  // ZOLKAINIT itself, which the script registers and ZOLKATERM removes last.
  size_t registration;
};

// All seventeen, in the order of the reference: the lifecycle, connection,
// objects, messages, attributes, then the message decoders.
std::span<const PackageFunction> package_functions();

// The same seventeen in the order ZOLKAINIT registers them, followed by
// ZOLKAINIT: the order in which ZOLKATERM removes them.
std::span<const PackageFunction* const> registration_order();

}  // namespace zolka
