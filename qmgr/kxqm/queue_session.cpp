// queue_session.cpp: connecting and opening one queue for kxqm's
// message verbs (see the header).
#include "queue_session.h"

#include "engine/names.h"
#include "reasons.h"

namespace kxqm::tool {

QueueSession::~QueueSession() {
  if (!connection_) return;
  connection_->backout();
  if (handle_ != 0) connection_->close(&handle_, KXCO_NONE);
  connection_->disconnect();
}

bool QueueSession::open(const std::string& qmgr, const std::string& queue, KXLONG open_options,
                        std::string* error) {
  qmgr_ = qmgr;
  queue_ = queue;
  Outcome o = Connection::connect(qmgr, &connection_);
  if (o.failed()) {
    *error = refusal_text(o.reason, qmgr, "");
    return false;
  }
  // A model queue would open as a new, empty dynamic queue that vanishes
  // when kxqm ends: never what the operator meant.
  QueueDefinition q;
  if (!connection_->find_queue(queue, &q).failed() && q.get(QueueInt::kQueueType) == KXQT_MODEL) {
    *error = "queue '" + queue + "' is a model queue, which holds no messages; name a local, " +
             "alias or remote queue";
    return false;
  }
  KXOD od;
  kx_init_od(&od);
  pad_into_field(od.ObjectName, sizeof od.ObjectName, queue);
  o = connection_->open(&od, open_options, &handle_);
  if (o.failed()) {
    handle_ = 0;
    *error = refusal(o.reason);
    return false;
  }
  return true;
}

std::string QueueSession::refusal(KXLONG reason) const {
  return refusal_text(reason, qmgr_, queue_);
}

}  // namespace kxqm::tool
