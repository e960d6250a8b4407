// definitions.h: the objects a queue manager stores, as plain values.
//
// The engine and the storage agree on these records.  Integer and text
// attributes of a queue and of the queue manager live in small arrays indexed
// by an enum, so that inquire, set, the admin command and the storage can all
// walk one attribute table instead of naming every field by hand.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kxqm {

// Integer attributes of a queue that its definition stores.
enum class QueueInt : int {
  kQueueType,
  kDefinitionType,
  kMaxDepth,
  kMaxMsgLength,
  kDefPriority,
  kDefPersistence,
  kDeliverySequence,
  kInhibitGet,
  kInhibitPut,
  kShareability,
  kDefInputOpenOption,
  kTriggerControl,
  kTriggerType,
  kTriggerDepth,
  kTriggerMsgPriority,
  kBackoutThreshold,
  kHardenGetBackout,
  kRetentionInterval,
  kUsage,
  kDepthHighEvent,
  kDepthHighLimit,
  kDepthLowEvent,
  kDepthLowLimit,
  kDepthMaxEvent,
  kServiceIntervalEvent,
  kServiceInterval,
  kCount
};

// Text attributes of a queue (stored without padding).
enum class QueueText : int {
  kDescription,
  kTriggerData,
  kInitiationQueue,
  kProcessName,
  kBackoutRequeueQueue,
  kCreationDate,
  kCreationTime,
  kBaseQueueName,    // alias queues: the queue they stand for
  kRemoteQueueName,  // remote queues: the queue's name on the remote queue manager
  kRemoteQmgrName,   // remote queues: the queue manager that holds it
  kXmitQueueName,    // remote queues: the transmission queue; blank picks one by name
  kCount
};

// Integer attributes of the queue manager that its definition stores.
enum class QmgrInt : int {
  kCodedCharSetId,
  kMaxMsgLength,
  kMaxHandles,
  kMaxUncommittedMsgs,
  kTriggerInterval,
  kAuthorityEvent,
  kInhibitEvent,
  kLocalEvent,
  kRemoteEvent,
  kStartStopEvent,
  kPerformanceEvent,
  kChannelEvent,
  kCount
};

// Text attributes of the queue manager.
enum class QmgrText : int {
  kDescription,
  kDeadLetterQueue,
  kCommandInputQueue,
  kDefXmitQueue,
  kCreationDate,
  kCreationTime,
  kCount
};

// The values of QueueInt::kDeliverySequence: the store orders a queue's
// messages by them (by priority, then arrival; or by arrival alone).
constexpr std::int32_t kDeliveryPriority = 0;
constexpr std::int32_t kDeliveryFifo = 1;

constexpr std::size_t kQueueIntCount = static_cast<std::size_t>(QueueInt::kCount);
constexpr std::size_t kQueueTextCount = static_cast<std::size_t>(QueueText::kCount);
constexpr std::size_t kQmgrIntCount = static_cast<std::size_t>(QmgrInt::kCount);
constexpr std::size_t kQmgrTextCount = static_cast<std::size_t>(QmgrText::kCount);

// A queue: its name, stored attributes and the live counts that come with it
// when it is read.
struct QueueDefinition {
  std::int64_t id = 0;
  std::string name;
  std::array<std::int32_t, kQueueIntCount> ints{};
  std::array<std::string, kQueueTextCount> texts{};
  // Connection that owns a temporary dynamic queue; 0 for other queues.
  std::int64_t dynamic_owner = 0;
  // Live values, filled when the queue is read.
  std::int32_t current_depth = 0;
  std::int32_t open_input_count = 0;
  std::int32_t open_output_count = 0;
  std::int32_t uncommitted_count = 0;

  std::int32_t get(QueueInt a) const { return ints[static_cast<std::size_t>(a)]; }
  void set(QueueInt a, std::int32_t v) { ints[static_cast<std::size_t>(a)] = v; }
  const std::string& text(QueueText a) const { return texts[static_cast<std::size_t>(a)]; }
  void set_text(QueueText a, std::string v) { texts[static_cast<std::size_t>(a)] = std::move(v); }
};

// The queue manager's own definition.
struct QmgrDefinition {
  std::string name;
  std::array<std::int32_t, kQmgrIntCount> ints{};
  std::array<std::string, kQmgrTextCount> texts{};

  std::int32_t get(QmgrInt a) const { return ints[static_cast<std::size_t>(a)]; }
  void set(QmgrInt a, std::int32_t v) { ints[static_cast<std::size_t>(a)] = v; }
  const std::string& text(QmgrText a) const { return texts[static_cast<std::size_t>(a)]; }
  void set_text(QmgrText a, std::string v) { texts[static_cast<std::size_t>(a)] = std::move(v); }
};

// A process definition: what a trigger monitor starts for a triggered queue.
struct ProcessDefinition {
  std::int64_t id = 0;
  std::string name;
  std::int32_t appl_type = 0;
  std::string appl_id;      // at most 256 characters
  std::string env_data;     // at most 128
  std::string user_data;    // at most 128
  std::string description;  // at most 64
};

// Counters of a queue since they were last reset, for performance events.
struct QueueStatistics {
  std::int64_t since_ms = 0;    // when they were last reset
  std::int32_t high_depth = 0;  // the greatest depth reached
  std::int32_t enqueued = 0;    // messages put
  std::int32_t dequeued = 0;    // messages got
};

// What monitoring reads of a queue (StoreSession::read_activity).
struct QueueActivity {
  QueueStatistics statistics;
  std::vector<std::uint8_t> oldest_descriptor;  // the stored descriptor; empty: no message
};

// One integer attribute change.
struct QueueIntChange {
  QueueInt attribute;
  std::int32_t value;
};

// One text attribute change.
struct QueueTextChange {
  QueueText attribute;
  std::string value;
};

}  // namespace kxqm
