// dead_letter.h: putting a message that cannot reach its destination on
// the queue manager's dead-letter queue, behind a header that says why.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "kxic.h"
#include "store/store.h"

namespace kxqm {

// What a dead-letter put is about: the message as it was bound for
// dest_queue on dest_qmgr, and the reason it could not be put there.
struct UndeliveredMessage {
  const KXMD* md;
  std::span<const std::uint8_t> data;
  KXLONG reason;
  std::string_view dest_queue;
  std::string_view dest_qmgr;
};

// Puts the message on qmgr's dead-letter queue within the unit of work of
// owner (0: at once).  Returns kNotFound when the queue manager has no
// dead-letter queue, or the status of the put.
StoreStatus put_dead_letter(StoreSession& session, const QmgrDefinition& qmgr,
                            const UndeliveredMessage& message, std::string_view put_appl_name,
                            std::int64_t owner);

}  // namespace kxqm
