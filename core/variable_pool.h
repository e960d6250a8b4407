// variable_pool.h: single requests to the calling script's variable pool.
//
// Every access of the package to a script's variables goes through one of
// these, and each answers with the interpreter's return flags unexamined.
// A symbolic request names the variable exactly as the same text in the
// script would, tail substitution included; for a compound name the
// interpreter may be asked more than once to get there (variable_pool.cpp).
// They keep no state and run on the calling thread, which is the thread of
// the script whose variables they touch.
#pragma once

#include <cstddef>

#include "core/rexx_api.h"

namespace zolka {

// Symbolic fetch into `buffer` (cleared first; `capacity` bytes).  On return
// *value_length holds the length the interpreter reported (at most capacity).
ULONG pool_fetch_into(const char* name, size_t name_length, char* buffer, size_t capacity,
                      size_t* value_length);

// Symbolic fetch with no buffer: the interpreter allocates storage for the
// value and hands it over in *value; the caller releases it with
// release_fetched().
ULONG pool_fetch_allocated(const char* name, size_t name_length, RXSTRING* value);

// Releases storage that the interpreter handed over, and forgets it.
// Returns 0, or the interpreter's code when the release failed.
ULONG release_fetched(RXSTRING* value);

// Sets a variable: symbolic (the tail's symbols are replaced by their values,
// as in a script) or direct (the name is used exactly as given).
enum class SetMode { kSymbolic, kDirect };
ULONG pool_set(const char* name, size_t name_length, const char* value, size_t value_length,
               SetMode mode = SetMode::kSymbolic);

}  // namespace zolka
