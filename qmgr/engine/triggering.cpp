// triggering.cpp: judging trigger conditions and putting trigger messages
// (see triggering.h).
#include "engine/triggering.h"

#include <cstring>

#include "engine/dead_letter.h"
#include "engine/message_formats.h"
#include "engine/stored_message.h"

namespace kxqm {

namespace {

// Judges the trigger type alone; trigger_if_due has checked trigger control and the message's
// priority before it asks. A type not listed here never triggers.
bool condition_met(const QueueDefinition& q, const PutResult& put) {
  switch (q.get(QueueInt::kTriggerType)) {
    case KXTT_FIRST:
      return put.depth_after == 1 && q.open_input_count == 0;
    case KXTT_DEPTH:
      // A depth past the mark counts too: with a trigger depth of 5, a put that leaves 7 messages
      // still triggers once the last input handle is closed.
      return put.depth_after >= q.get(QueueInt::kTriggerDepth) && q.open_input_count == 0;
    case KXTT_EVERY:
      return true;
    default:
      return false;
  }
}

}  // namespace

void trigger_if_due(StoreSession& session, const QmgrDefinition& qmgr, std::int64_t queue_id,
                    const PutResult& put, std::int64_t owner) {
  if (!put.trigger_control) return;
  QueueDefinition q;
  if (session.read_queue(queue_id, &q) != StoreStatus::kOk) return;
  if (q.get(QueueInt::kTriggerControl) != KXTC_ON) return;
  if (put.priority < q.get(QueueInt::kTriggerMsgPriority)) return;
  if (!condition_met(q, put)) return;
  ProcessDefinition process;
  if (q.text(QueueText::kProcessName).empty() ||
      session.find_process(q.text(QueueText::kProcessName), &process) != StoreStatus::kOk)
    return;
  QueueDefinition initiation;
  if (q.text(QueueText::kInitiationQueue).empty() ||
      session.find_queue(q.text(QueueText::kInitiationQueue), &initiation) != StoreStatus::kOk ||
      initiation.get(QueueInt::kQueueType) != KXQT_LOCAL)
    return;
  // Switching off waits until the process and the initiation queue are found, so a queue that
  // lacks either keeps its trigger control on. When several puts reach the depth together, only
  // the one told that it switched the control goes on to put a trigger message.
  if (q.get(QueueInt::kTriggerType) == KXTT_DEPTH) {
    bool switched = false;
    if (session.switch_off_if_on(q.id, QueueInt::kTriggerControl, {}, &switched) !=
            StoreStatus::kOk ||
        !switched)
      return;
  }

  Bytes tm = make_trigger_message(q.name, q.text(QueueText::kTriggerData), process);
  KXMD md = system_descriptor(KXFMT_TRIGGER, qmgr.name);
  PutResult stored;
  StoreStatus s = session.put_message(stored_message(initiation.id, md, tm, owner), &stored);
  if (s == StoreStatus::kOk) return;
  // Stands for every failure that the three tests below do not name.
  KXLONG reason = KXRC_RESOURCE_PROBLEM;
  if (s == StoreStatus::kQueueFull) reason = KXRC_Q_FULL;
  if (s == StoreStatus::kPutInhibited) reason = KXRC_PUT_INHIBITED;
  if (s == StoreStatus::kTooBig) reason = KXRC_MSG_TOO_BIG_FOR_Q;
  // A definite priority for the dead letter, where -1 would leave it to the queue.
  md.Priority = 0;
  put_dead_letter(session, qmgr, {&md, tm, reason, initiation.name, qmgr.name}, qmgr.name, owner);
}

}  // namespace kxqm
