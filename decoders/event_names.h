// event_names.h: the short names of event messages: one per event type, and
// one per parameter identifier.  The parameter names become the names of the
// variables a script receives from ZOLKAEVENT, so they are part of the
// package's vocabulary and must never change.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "decoders/decoder_output.h"

namespace zolka {

// Room for the longest short name (9 letters) or the decimal form of any
// identifier (10 digits), with its NUL.
inline constexpr size_t kEventNameSize = 12;

// A value and its short name.
struct ShortName {
  int32_t value;
  const char* name;
};

// The whole tables: event types by reason code, and parameter identifiers in
// ascending order.
std::span<const ShortName> event_type_names();
std::span<const ShortName> parameter_short_names();

// The short name of an event type, the reason code of the event header;
// nullptr for a reason that is not an event type.
const char* event_type_name(int32_t reason);

// The short name of a parameter identifier; nullptr when it has none.
const char* parameter_short_name(int32_t identifier);

// Writes the suffix under which a parameter is laid out: its short name,
// "NA" for -1, and otherwise the identifier in unsigned decimal, so that an
// unknown parameter is still written.  Traces through `out`.
void geteventname(char (&name)[kEventNameSize], int32_t identifier, DecoderOutput& out);

}  // namespace zolka
