// reasons.h: what kxqm says when the queue manager refuses to let it
// connect, open, put, get or browse: what happened and what to do about it,
// in one line, from the reason code of the refusal.
#pragma once

#include <string>

#include "kxic.h"

namespace kxqm::tool {

// The name of a reason code ("KXRC_Q_FULL"), or "reason N" for a code
// that has none.
std::string reason_name(KXLONG reason);
// The line for a refusal with reason while working on queue (which may be
// "" when the refusal came before any queue was named) of queue manager qmgr.
std::string refusal_text(KXLONG reason, const std::string& qmgr, const std::string& queue);

}  // namespace kxqm::tool
