// stored_message.cpp: a store row from a descriptor (see stored_message.h).
#include "engine/stored_message.h"

#include "engine/clock.h"

namespace kxqm {

NewMessage stored_message(std::int64_t queue_id, const KXMD& md, std::span<const std::uint8_t> data,
                          std::int64_t owner) {
  NewMessage m;
  m.queue_id = queue_id;
  m.priority = md.Priority;
  m.persistence = md.Persistence;
  m.owner = owner;
  m.msg_id = {md.MsgId, sizeof md.MsgId};
  m.correl_id = {md.CorrelId, sizeof md.CorrelId};
  // Expiry counts tenths of a second, so 50 becomes now plus 5000 ms. Widening to 64 bits before
  // multiplying keeps a large Expiry from overflowing, and zero or a negative one stores 0 instead
  // of a time.
  m.expires_at_ms = md.Expiry > 0 ? now_ms() + static_cast<std::int64_t>(md.Expiry) * 100 : 0;
  m.descriptor = {reinterpret_cast<const std::uint8_t*>(&md), sizeof md};
  m.data = data;
  return m;
}

}  // namespace kxqm
