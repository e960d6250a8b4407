// dead_letter.cpp: the dead-letter put (see dead_letter.h).
#include "engine/dead_letter.h"

#include <cstring>

#include "engine/message_formats.h"
#include "engine/stored_message.h"

namespace kxqm {

StoreStatus put_dead_letter(StoreSession& session, const QmgrDefinition& qmgr,
                            const UndeliveredMessage& message, std::string_view put_appl_name,
                            std::int64_t owner) {
  const std::string& dlq_name = qmgr.text(QmgrText::kDeadLetterQueue);
  if (dlq_name.empty()) return StoreStatus::kNotFound;
  QueueDefinition dlq;
  StoreStatus s = session.find_queue(dlq_name, &dlq);
  if (s != StoreStatus::kOk) return s;
  if (dlq.get(QueueInt::kQueueType) != KXQT_LOCAL) return StoreStatus::kNotFound;
  Bytes body = make_dead_letter(*message.md, message.reason, message.dest_queue, message.dest_qmgr,
                                put_appl_name, message.data);
  // The message keeps its identity and context; only its format says that
  // a dead-letter header now comes first.
  KXMD md = *message.md;
  std::memcpy(md.Format, KXFMT_DEAD_LETTER_HEADER, sizeof md.Format);
  NewMessage m = stored_message(dlq.id, md, body, owner);
  // A dead letter waits for its handler however old it is; the descriptor
  // keeps the expiry for the put that sends the message on.
  m.expires_at_ms = 0;
  PutResult stored;
  return session.put_message(m, &stored);
}

}  // namespace kxqm
