// defaults.cpp: starting attributes of queue managers and queues.
#include "engine/defaults.h"

#include <ctime>

namespace kxqm {

// The store orders messages by the delivery sequence's values.
static_assert(KXMDS_PRIORITY == kDeliveryPriority && KXMDS_FIFO == kDeliveryFifo);

// Both strings come from one clock reading, so a stamp taken at midnight cannot pair the old date
// with the new time. Both pointers are written unconditionally, so neither may be null.
void creation_stamp(std::string* date, std::string* time) {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  // The formats need 10 and 8 characters plus the terminating null, so 16 bytes hold either one.
  char d[16];
  char t[16];
  std::strftime(d, sizeof d, "%Y-%m-%d", &tm);
  std::strftime(t, sizeof t, "%H.%M.%S", &tm);
  *date = d;
  *time = t;
}

QmgrDefinition default_qmgr(std::string_view name) {
  QmgrDefinition q;
  q.name = std::string(name);
  q.set(QmgrInt::kCodedCharSetId, 819);
  q.set(QmgrInt::kMaxMsgLength, kMaxMsgLengthLimit);
  q.set(QmgrInt::kMaxHandles, 256);
  q.set(QmgrInt::kMaxUncommittedMsgs, 10000);
  q.set(QmgrInt::kTriggerInterval, 999999999);
  q.set(QmgrInt::kAuthorityEvent, KXEVR_DISABLED);
  q.set(QmgrInt::kInhibitEvent, KXEVR_DISABLED);
  q.set(QmgrInt::kLocalEvent, KXEVR_DISABLED);
  q.set(QmgrInt::kRemoteEvent, KXEVR_DISABLED);
  // Of the event switches set here only this one starts enabled. The report functions in
  // events.cpp that test the inhibit, local, remote, performance or channel switch stay silent
  // until it is turned on.
  q.set(QmgrInt::kStartStopEvent, KXEVR_ENABLED);
  q.set(QmgrInt::kPerformanceEvent, KXEVR_DISABLED);
  q.set(QmgrInt::kChannelEvent, KXEVR_DISABLED);
  // Only the name is recorded. put_dead_letter looks the queue up by this name at each put, so a
  // local queue so named must exist before a dead letter can be kept.
  q.set_text(QmgrText::kDeadLetterQueue, std::string(kDeadLetterQueue));
  q.set_text(QmgrText::kCommandInputQueue, std::string(kCommandQueue));
  std::string date, time;
  creation_stamp(&date, &time);
  q.set_text(QmgrText::kCreationDate, date);
  q.set_text(QmgrText::kCreationTime, time);
  return q;
}

// The model, alias and remote makers below all start from this definition and override a few
// attributes, so a default changed here changes theirs too.
QueueDefinition default_local_queue(std::string_view name) {
  QueueDefinition q;
  q.name = std::string(name);
  q.set(QueueInt::kQueueType, KXQT_LOCAL);
  q.set(QueueInt::kDefinitionType, KXQDT_PREDEFINED);
  q.set(QueueInt::kMaxDepth, 5000);
  q.set(QueueInt::kMaxMsgLength, 4 * 1024 * 1024);
  q.set(QueueInt::kDefPriority, 0);
  q.set(QueueInt::kDefPersistence, KXPER_NOT_PERSISTENT);
  q.set(QueueInt::kDeliverySequence, KXMDS_PRIORITY);
  q.set(QueueInt::kInhibitGet, KXQA_GET_ALLOWED);
  q.set(QueueInt::kInhibitPut, KXQA_PUT_ALLOWED);
  q.set(QueueInt::kShareability, KXQA_SHAREABLE);
  q.set(QueueInt::kDefInputOpenOption, KXOO_INPUT_SHARED);
  q.set(QueueInt::kTriggerControl, KXTC_OFF);
  q.set(QueueInt::kTriggerType, KXTT_FIRST);
  q.set(QueueInt::kTriggerDepth, 1);
  q.set(QueueInt::kTriggerMsgPriority, 0);
  q.set(QueueInt::kBackoutThreshold, 0);
  q.set(QueueInt::kHardenGetBackout, KXQA_BACKOUT_HARDENED);
  q.set(QueueInt::kRetentionInterval, 999999999);
  q.set(QueueInt::kUsage, KXUS_NORMAL);
  q.set(QueueInt::kDepthHighEvent, KXEVR_DISABLED);
  q.set(QueueInt::kDepthHighLimit, 80);
  q.set(QueueInt::kDepthLowEvent, KXEVR_DISABLED);
  q.set(QueueInt::kDepthLowLimit, 20);
  q.set(QueueInt::kDepthMaxEvent, KXEVR_ENABLED);
  // With KXQSIE_NONE the interval checks after a put or get and in the waiting watch pass the
  // queue by. Those checks only switch between HIGH and OK, so they never start the events by
  // themselves.
  q.set(QueueInt::kServiceIntervalEvent, KXQSIE_NONE);
  q.set(QueueInt::kServiceInterval, kMaxServiceInterval);
  std::string date, time;
  creation_stamp(&date, &time);
  q.set_text(QueueText::kCreationDate, date);
  q.set_text(QueueText::kCreationTime, time);
  return q;
}

QueueDefinition default_model_queue(std::string_view name) {
  QueueDefinition q = default_local_queue(name);
  q.set(QueueInt::kQueueType, KXQT_MODEL);
  q.set(QueueInt::kDefinitionType, KXQDT_TEMPORARY_DYNAMIC);
  return q;
}

// The base is stored unchecked; resolve_queue looks it up when the alias is used and fails with
// KXRC_UNKNOWN_ALIAS_BASE_Q if it is not there.
QueueDefinition default_alias_queue(std::string_view name, std::string_view base) {
  QueueDefinition q = default_local_queue(name);
  q.set(QueueInt::kQueueType, KXQT_ALIAS);
  q.set_text(QueueText::kBaseQueueName, std::string(base));
  return q;
}

// No transmission queue is named here. When that name is empty, resolve_xmit_queue tries a queue
// named after the remote queue manager, then the default one. An empty qmgr makes resolve_queue
// look for the queue locally.
QueueDefinition default_remote_queue(std::string_view name, std::string_view queue,
                                     std::string_view qmgr) {
  QueueDefinition q = default_local_queue(name);
  q.set(QueueInt::kQueueType, KXQT_REMOTE);
  q.set_text(QueueText::kRemoteQueueName, std::string(queue));
  q.set_text(QueueText::kRemoteQmgrName, std::string(qmgr));
  return q;
}

ProcessDefinition default_process(std::string_view name) {
  ProcessDefinition p;
  p.name = std::string(name);
  p.appl_type = KXAT_POSIX;
  return p;
}

}  // namespace kxqm
