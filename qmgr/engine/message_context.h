// message_context.h: what a put fills into a message descriptor on the
// putter's behalf: a new message identifier and the identity and origin
// context (who put it, with what program, when); and when, by its context,
// a message was put.
#pragma once

#include <cstdint>

#include "kxic.h"

namespace kxqm {

// A new identifier, unique across the processes and threads of a machine.
void new_message_id(KXBYTE out[24]);
// User identifier, accounting token and application identity data.
void set_identity_context(KXMD* md);
// Put application type and name, put date and time, origin data.
void set_origin_context(KXMD* md);
// Blanks every context field.
void clear_context(KXMD* md);
// Copies every context field (or the identity ones only) from one
// descriptor to another.
void copy_context(const KXMD& from, KXMD* to, bool identity_only);
// A descriptor's put date "YYYYMMDD" and time "HHMMSSTH" (UTC) as
// milliseconds since the epoch; 0 when they do not read as such.
std::int64_t put_time_ms(const KXMD& md);

}  // namespace kxqm
