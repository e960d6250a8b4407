// stored_message.h: the one way a message described by a KXMD becomes a
// row of the store.  Applications' puts, trigger messages, event messages,
// dead letters and report messages all go through it, so that what the
// store keeps apart from the descriptor (priority, persistence, the
// identifiers it selects by, the expiry it discards by) always agrees with
// the descriptor stored beside it.
#pragma once

#include <cstdint>
#include <span>

#include "kxic.h"
#include "store/store.h"

namespace kxqm {

// The row for a message described by md with data, for queue_id, in the
// unit of work of owner (0: visible at once).  Priority and persistence
// are md's (-1 and KXPER_PERSISTENCE_AS_Q_DEF leave them to the queue),
// the identifiers are md's, md itself is the stored descriptor, and a
// positive md.Expiry (tenths of a second) makes the message expire that
// long from now.  The result points into md and data, which must outlive
// it.
NewMessage stored_message(std::int64_t queue_id, const KXMD& md, std::span<const std::uint8_t> data,
                          std::int64_t owner);

}  // namespace kxqm
