// record_fixtures.h: fixture functions that run the stem converters and the
// record dumps on the calling script's variables.
//
//   TMAKE(kind, stem)         builds the record from the stem; returns its bytes
//   TLAY(kind, stem, bytes)   lays a record given as bytes out into the stem
//   TDUMP(kind, bytes)        dumps a record given as bytes to the trace stream
//
// kind is OD, MD, PMO or GMO; bytes must be exactly the record's size.
#pragma once

#include <string>

#include "tests/harness/rexx_host.h"

namespace zolka_test {

// Registers the fixture functions with the interpreter (once per process).
void register_record_fixtures();

// Runs `body` with the fixtures registered, capturing the trace when asked.
ScriptRun run_records(const std::string& body, bool capture = false);

// A REXX hexadecimal literal ('4f44...'x) holding `bytes`.
std::string hex_literal(const std::string& bytes);

// The bytes of a record.
template <typename Record>
std::string bytes_of(const Record& record) {
  return std::string(reinterpret_cast<const char*>(&record), sizeof record);
}

}  // namespace zolka_test
