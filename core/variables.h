// variables.h: reading and setting single variables of the calling script.
//
// The three suffix routines address a stem's "0" and "1" variables: a caller
// passes the stem name with its period (MSG.) and the routine appends the
// digit (MSG.0, MSG.1).  put_var uses the name as given.  All requests are
// symbolic, so symbols in a tail are replaced by their values as in a
// script.  None of them reports a failure: the interpreter's return code only
// shows in the trace line, and the callers' conventions follow from that (an
// unset "0" variable reads as 0; an unset "1" variable reads as its own name
// in upper case).
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/rexx_api.h"

namespace zolka {

// Reads name+"0" as a decimal number (see number.h); 0 when the variable
// cannot be read whole into 600 bytes.
void get_var0(const RXSTRING& name, uint32_t* number);

// Fetches name+"1" into storage that the interpreter allocates; the caller
// owns *value from then on and releases it with release_fetched().
void get_var1(const RXSTRING& name, RXSTRING* value);

// Sets name+"0" to the unsigned decimal form of `number`.
void put_var0(const RXSTRING& name, uint32_t number);

// Sets name+"1" to `length` bytes of `storage`, NULs included.
void put_var1(const RXSTRING& name, size_t length, const char* storage);

// Sets the variable `name` to `value`.
void put_var(const RXSTRING& name, const RXSTRING& value);

// The same, for names the package builds itself (stem plus suffix).  False
// when the interpreter refused (a name no variable can have, no memory).
bool put_var(const char* name, size_t name_length, const char* value, size_t value_length);

// The same for a secret (a password): the trace names the variable and the
// value's length but never shows the value.
void put_var_secret(const char* name, size_t name_length, const char* value, size_t value_length);

// Sets the variable named by `stem` (the script's text, up to a first NUL)
// followed directly by `suffix`, and writes its one line under `category`
// (TraceLine::variable; a secret's value is never shown).  The record
// converters and the decoders lay their output stems out this way.  Returns
// the interpreter's code; a name whose storage cannot be had is refused
// like a failed set.
ULONG set_stem_variable(const char* category, const RXSTRING& stem, const char* suffix,
                        const char* value, size_t length, bool secret = false);

}  // namespace zolka
