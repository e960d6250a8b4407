// attributes.cpp: the selector table and attribute values.
#include "engine/attributes.h"

#include <array>

#include "engine/defaults.h"

namespace kxqm {

namespace {

// These three exist only to make the table readable. Q and M are both plain true, and it is the
// column they stand in that gives them meaning, so swapping them would compile and say nothing.
constexpr bool Q = true;
constexpr bool M = true;
constexpr bool N = false;

// The length of a character attribute, as the client interface gives it.
constexpr int char_length(KXLONG selector) {
  // The included list expands to one case per character attribute. A selector listed twice there
  // fails to compile as a duplicate case label, and one that is absent falls to the default.
  switch (selector) {
#define KX_CHAR_ATTRIBUTE(attribute, length) \
  case attribute:                            \
    return length;
#include "kx_char_attributes.def"
#undef KX_CHAR_ATTRIBUTE
    default:
      // No length is marked by 0, which every_character_attribute_has_a_length turns into a
      // compile error for any table row that gets it.
      return 0;
  }
}

// A character attribute's row: its length is the interface's.
constexpr AttributeInfo chars(KXLONG selector, bool queue, bool qmgr, bool settable) {
  // Fills the integer flag and the length so that a row cannot state a length at odds with the
  // interface. For example, the trigger data row becomes a character attribute with the
  // interface's length, for queues, not for queue managers, and settable.
  return {selector, false, char_length(selector), queue, qmgr, settable};
}

// selector, integer, length (a character attribute's is the interface's),
// queue, qmgr, settable by applications
constexpr AttributeInfo kAttributes[] = {
    {KXIA_APPL_TYPE, true, 0, N, N, false},
    {KXIA_AUTHORITY_EVENT, true, 0, N, M, false},
    {KXIA_BACKOUT_THRESHOLD, true, 0, Q, N, false},
    {KXIA_CODED_CHAR_SET_ID, true, 0, N, M, false},
    {KXIA_COMMAND_LEVEL, true, 0, N, M, false},
    {KXIA_CURRENT_Q_DEPTH, true, 0, Q, N, false},
    {KXIA_DEF_INPUT_OPEN_OPTION, true, 0, Q, N, false},
    {KXIA_DEF_PERSISTENCE, true, 0, Q, N, false},
    {KXIA_DEF_PRIORITY, true, 0, Q, N, false},
    {KXIA_DEFINITION_TYPE, true, 0, Q, N, false},
    {KXIA_HARDEN_GET_BACKOUT, true, 0, Q, N, false},
    {KXIA_HIGH_Q_DEPTH, true, 0, N, N, false},
    {KXIA_INHIBIT_EVENT, true, 0, N, M, false},
    {KXIA_INHIBIT_GET, true, 0, Q, N, true},
    {KXIA_INHIBIT_PUT, true, 0, Q, N, true},
    {KXIA_LOCAL_EVENT, true, 0, N, M, false},
    {KXIA_MAX_HANDLES, true, 0, N, M, false},
    {KXIA_MAX_MSG_LENGTH, true, 0, Q, M, false},
    {KXIA_MAX_PRIORITY, true, 0, N, M, false},
    {KXIA_MAX_Q_DEPTH, true, 0, Q, N, false},
    {KXIA_MAX_UNCOMMITTED_MSGS, true, 0, N, M, false},
    {KXIA_MSG_DELIVERY_SEQUENCE, true, 0, Q, N, false},
    {KXIA_MSG_DEQ_COUNT, true, 0, N, N, false},
    {KXIA_MSG_ENQ_COUNT, true, 0, N, N, false},
    {KXIA_NAME_COUNT, true, 0, N, N, false},
    {KXIA_OPEN_INPUT_COUNT, true, 0, Q, N, false},
    {KXIA_OPEN_OUTPUT_COUNT, true, 0, Q, N, false},
    {KXIA_PERFORMANCE_EVENT, true, 0, N, M, false},
    {KXIA_PLATFORM, true, 0, N, M, false},
    {KXIA_Q_DEPTH_HIGH_EVENT, true, 0, Q, N, false},
    {KXIA_Q_DEPTH_HIGH_LIMIT, true, 0, Q, N, false},
    {KXIA_Q_DEPTH_LOW_EVENT, true, 0, Q, N, false},
    {KXIA_Q_DEPTH_LOW_LIMIT, true, 0, Q, N, false},
    {KXIA_Q_DEPTH_MAX_EVENT, true, 0, Q, N, false},
    {KXIA_Q_SERVICE_INTERVAL_EVENT, true, 0, Q, N, true},
    {KXIA_Q_SERVICE_INTERVAL, true, 0, Q, N, true},
    {KXIA_Q_TYPE, true, 0, Q, N, false},
    {KXIA_REMOTE_EVENT, true, 0, N, M, false},
    {KXIA_RETENTION_INTERVAL, true, 0, Q, N, false},
    {KXIA_SCOPE, true, 0, Q, N, false},
    {KXIA_SHAREABILITY, true, 0, Q, N, false},
    {KXIA_START_STOP_EVENT, true, 0, N, M, false},
    {KXIA_SYNCPOINT, true, 0, N, M, false},
    {KXIA_TIME_SINCE_RESET, true, 0, N, N, false},
    {KXIA_TRIGGER_CONTROL, true, 0, Q, N, true},
    {KXIA_TRIGGER_DEPTH, true, 0, Q, N, true},
    {KXIA_TRIGGER_INTERVAL, true, 0, N, M, false},
    {KXIA_TRIGGER_MSG_PRIORITY, true, 0, Q, N, true},
    {KXIA_TRIGGER_TYPE, true, 0, Q, N, true},
    {KXIA_USAGE, true, 0, Q, N, false},
    chars(KXCA_APPL_ID, N, N, false),
    chars(KXCA_BACKOUT_REQ_Q_NAME, Q, N, false),
    chars(KXCA_BASE_Q_NAME, Q, N, false),
    chars(KXCA_COMMAND_INPUT_Q_NAME, N, M, false),
    chars(KXCA_CREATION_DATE, Q, N, false),
    chars(KXCA_CREATION_TIME, Q, N, false),
    chars(KXCA_DEAD_LETTER_Q_NAME, N, M, false),
    chars(KXCA_DEF_XMIT_Q_NAME, N, M, false),
    chars(KXCA_ENV_DATA, N, N, false),
    chars(KXCA_INITIATION_Q_NAME, Q, N, false),
    chars(KXCA_PROCESS_DESC, N, N, false),
    chars(KXCA_PROCESS_NAME, Q, N, false),
    chars(KXCA_Q_DESC, Q, N, false),
    chars(KXCA_Q_MGR_DESC, N, M, false),
    chars(KXCA_Q_MGR_NAME, N, M, false),
    chars(KXCA_Q_NAME, Q, N, false),
    chars(KXCA_REMOTE_Q_MGR_NAME, Q, N, false),
    chars(KXCA_REMOTE_Q_NAME, Q, N, false),
    chars(KXCA_STORAGE_CLASS, N, N, false),
    chars(KXCA_TRIGGER_DATA, Q, N, true),
    chars(KXCA_USER_DATA, N, N, false),
    chars(KXCA_XMIT_Q_NAME, Q, N, false),
};

// Walks the whole table at compile time. Integer rows are passed over, since their length is 0 by
// design.
constexpr bool every_character_attribute_has_a_length() {
  for (const AttributeInfo& a : kAttributes) {
    if (!a.is_int && a.length <= 0) return false;
  }
  return true;
}
// Adding a character row whose selector is not in the interface's list stops the build here,
// rather than giving inquiries a value of zero bytes.
static_assert(every_character_attribute_has_a_length(),
              "a character attribute the client interface gives no length");

// Pairs a selector with the place of its value in a queue definition. Both queue_int and
// settable_queue_int search these pairs, so reading and setting cannot disagree about the column.
struct IntColumn {
  KXLONG selector;
  QueueInt column;
};

// Holds only attributes stored as integer columns. Current depth, the open counts and scope are
// missing because queue_int answers them itself. A new stored queue attribute needs a row here as
// well as in kAttributes, or it will be known yet yield no value.
constexpr IntColumn kQueueIntColumns[] = {
    {KXIA_BACKOUT_THRESHOLD, QueueInt::kBackoutThreshold},
    {KXIA_DEF_INPUT_OPEN_OPTION, QueueInt::kDefInputOpenOption},
    {KXIA_DEF_PERSISTENCE, QueueInt::kDefPersistence},
    {KXIA_DEF_PRIORITY, QueueInt::kDefPriority},
    {KXIA_DEFINITION_TYPE, QueueInt::kDefinitionType},
    {KXIA_HARDEN_GET_BACKOUT, QueueInt::kHardenGetBackout},
    {KXIA_INHIBIT_GET, QueueInt::kInhibitGet},
    {KXIA_INHIBIT_PUT, QueueInt::kInhibitPut},
    {KXIA_MAX_MSG_LENGTH, QueueInt::kMaxMsgLength},
    {KXIA_MAX_Q_DEPTH, QueueInt::kMaxDepth},
    {KXIA_MSG_DELIVERY_SEQUENCE, QueueInt::kDeliverySequence},
    {KXIA_Q_DEPTH_HIGH_EVENT, QueueInt::kDepthHighEvent},
    {KXIA_Q_DEPTH_HIGH_LIMIT, QueueInt::kDepthHighLimit},
    {KXIA_Q_DEPTH_LOW_EVENT, QueueInt::kDepthLowEvent},
    {KXIA_Q_DEPTH_LOW_LIMIT, QueueInt::kDepthLowLimit},
    {KXIA_Q_DEPTH_MAX_EVENT, QueueInt::kDepthMaxEvent},
    {KXIA_Q_SERVICE_INTERVAL_EVENT, QueueInt::kServiceIntervalEvent},
    {KXIA_Q_SERVICE_INTERVAL, QueueInt::kServiceInterval},
    {KXIA_Q_TYPE, QueueInt::kQueueType},
    {KXIA_RETENTION_INTERVAL, QueueInt::kRetentionInterval},
    {KXIA_SHAREABILITY, QueueInt::kShareability},
    {KXIA_TRIGGER_CONTROL, QueueInt::kTriggerControl},
    {KXIA_TRIGGER_DEPTH, QueueInt::kTriggerDepth},
    {KXIA_TRIGGER_MSG_PRIORITY, QueueInt::kTriggerMsgPriority},
    {KXIA_TRIGGER_TYPE, QueueInt::kTriggerType},
    {KXIA_USAGE, QueueInt::kUsage},
};

// The character counterpart of IntColumn, shared in the same way by queue_text and
// settable_queue_text.
struct TextColumn {
  KXLONG selector;
  QueueText column;
};

// The queue's own name has no row, as it is a plain member of the definition and queue_text
// returns it directly.
constexpr TextColumn kQueueTextColumns[] = {
    {KXCA_BACKOUT_REQ_Q_NAME, QueueText::kBackoutRequeueQueue},
    {KXCA_CREATION_DATE, QueueText::kCreationDate},
    {KXCA_CREATION_TIME, QueueText::kCreationTime},
    {KXCA_INITIATION_Q_NAME, QueueText::kInitiationQueue},
    {KXCA_PROCESS_NAME, QueueText::kProcessName},
    {KXCA_Q_DESC, QueueText::kDescription},
    {KXCA_TRIGGER_DATA, QueueText::kTriggerData},
    {KXCA_BASE_Q_NAME, QueueText::kBaseQueueName},
    {KXCA_REMOTE_Q_NAME, QueueText::kRemoteQueueName},
    {KXCA_REMOTE_Q_MGR_NAME, QueueText::kRemoteQmgrName},
    {KXCA_XMIT_Q_NAME, QueueText::kXmitQueueName},
};

}  // namespace

// A linear search, so the order of the rows does not matter. The pointer leads into a constant
// table and stays valid for the life of the program. A row with neither object flag is still
// found: a null result means the selector is unknown, not that it fails to apply to some object.
const AttributeInfo* find_attribute(KXLONG selector) {
  for (const auto& a : kAttributes)
    if (a.selector == selector) return &a;
  return nullptr;
}

// Values that are not stored columns are answered first, then the column table is searched. The
// depth and open counts are as fresh as the definition passed in, so a caller wanting current
// figures must read the queue again beforehand.
std::optional<KXLONG> queue_int(const QueueDefinition& q, KXLONG selector) {
  switch (selector) {
    case KXIA_CURRENT_Q_DEPTH:
      return q.current_depth;
    case KXIA_OPEN_INPUT_COUNT:
      return q.open_input_count;
    case KXIA_OPEN_OUTPUT_COUNT:
      return q.open_output_count;
    case KXIA_SCOPE:
      // Scope is the same for every queue and is not taken from the definition.
      return KXSCO_Q_MGR;
    default:
      break;
  }
  for (const auto& c : kQueueIntColumns)
    if (c.selector == selector) return q.get(c.column);
  // Reached for character selectors, unknown ones and those belonging to other objects alike;
  // find_attribute tells these cases apart.
  return std::nullopt;
}

// Returns the text as the definition holds it, without padding or cutting it to the attribute's
// length; AttributeInfo::length gives the size a caller has to fill.
std::optional<std::string> queue_text(const QueueDefinition& q, KXLONG selector) {
  if (selector == KXCA_Q_NAME) return q.name;
  for (const auto& c : kQueueTextColumns)
    if (c.selector == selector) return q.text(c.column);
  return std::nullopt;
}

// Mixes configured values, read from the definition, with fixed properties of this implementation.
// The command level, highest priority, platform and syncpoint support come from constants, so no
// definition can change them.
std::optional<KXLONG> qmgr_int(const QmgrDefinition& m, KXLONG selector) {
  switch (selector) {
    case KXIA_AUTHORITY_EVENT:
      return m.get(QmgrInt::kAuthorityEvent);
    case KXIA_CODED_CHAR_SET_ID:
      return m.get(QmgrInt::kCodedCharSetId);
    case KXIA_COMMAND_LEVEL:
      return kCommandLevel;
    case KXIA_INHIBIT_EVENT:
      return m.get(QmgrInt::kInhibitEvent);
    case KXIA_LOCAL_EVENT:
      return m.get(QmgrInt::kLocalEvent);
    case KXIA_MAX_HANDLES:
      return m.get(QmgrInt::kMaxHandles);
    case KXIA_MAX_MSG_LENGTH:
      // The same selector also applies to queues, where queue_int gives the queue's own limit; the
      // caller chooses the meaning by the function it calls.
      return m.get(QmgrInt::kMaxMsgLength);
    case KXIA_MAX_PRIORITY:
      return kMaxPriority;
    case KXIA_MAX_UNCOMMITTED_MSGS:
      return m.get(QmgrInt::kMaxUncommittedMsgs);
    case KXIA_PERFORMANCE_EVENT:
      return m.get(QmgrInt::kPerformanceEvent);
    case KXIA_PLATFORM:
      return kPlatform;
    case KXIA_REMOTE_EVENT:
      return m.get(QmgrInt::kRemoteEvent);
    case KXIA_START_STOP_EVENT:
      return m.get(QmgrInt::kStartStopEvent);
    case KXIA_SYNCPOINT:
      return KXSP_AVAILABLE;
    case KXIA_TRIGGER_INTERVAL:
      return m.get(QmgrInt::kTriggerInterval);
    default:
      return std::nullopt;
  }
}

// Each case needs a matching row with the queue manager flag in kAttributes; nothing checks at
// compile time that the two agree.
std::optional<std::string> qmgr_text(const QmgrDefinition& m, KXLONG selector) {
  switch (selector) {
    case KXCA_COMMAND_INPUT_Q_NAME:
      return m.text(QmgrText::kCommandInputQueue);
    case KXCA_DEAD_LETTER_Q_NAME:
      return m.text(QmgrText::kDeadLetterQueue);
    case KXCA_DEF_XMIT_Q_NAME:
      return m.text(QmgrText::kDefXmitQueue);
    case KXCA_Q_MGR_DESC:
      return m.text(QmgrText::kDescription);
    case KXCA_Q_MGR_NAME:
      return m.name;
    default:
      return std::nullopt;
  }
}

std::optional<KXLONG> process_int(const ProcessDefinition& p, KXLONG selector) {
  // The only integer attribute of a process. Its table row has both object flags false, because
  // AttributeInfo has no flag for processes, so whether it applies is learned from this result and
  // not from the table.
  if (selector == KXIA_APPL_TYPE) return p.appl_type;
  return std::nullopt;
}

std::optional<std::string> process_text(const ProcessDefinition& p, KXLONG selector) {
  switch (selector) {
    case KXCA_PROCESS_NAME:
      // Here the selector means the process's own name; for a queue the same selector gives the
      // name of the process the queue refers to.
      return p.name;
    case KXCA_APPL_ID:
      return p.appl_id;
    case KXCA_ENV_DATA:
      return p.env_data;
    case KXCA_USER_DATA:
      return p.user_data;
    case KXCA_PROCESS_DESC:
      return p.description;
    default:
      return std::nullopt;
  }
}

// Two conditions must hold: the table marks the attribute as an integer that applications may set,
// and a column exists for it. The maximum depth, for example, has a column but is not settable, so
// it gives nullopt, as does an unknown selector.
std::optional<QueueInt> settable_queue_int(KXLONG selector) {
  const AttributeInfo* a = find_attribute(selector);
  if (a == nullptr || !a->app_settable || !a->is_int) return std::nullopt;
  for (const auto& c : kQueueIntColumns)
    if (c.selector == selector) return c.column;
  return std::nullopt;
}

std::optional<QueueText> settable_queue_text(KXLONG selector) {
  const AttributeInfo* a = find_attribute(selector);
  // The type test is the reverse of the one in settable_queue_int, so a settable selector is
  // accepted by one of the two functions at most. Trigger data is the only character attribute the
  // table marks settable.
  if (a == nullptr || !a->app_settable || a->is_int) return std::nullopt;
  for (const auto& c : kQueueTextColumns)
    if (c.selector == selector) return c.column;
  return std::nullopt;
}

// Looks at the value alone, not at whether the selector may be set. Since the default accepts
// everything, a caller has to establish through settable_queue_int that the attribute is settable
// before relying on KXRC_NONE.
KXLONG check_set_value(KXLONG selector, KXLONG value) {
  switch (selector) {
    case KXIA_INHIBIT_GET:
    case KXIA_INHIBIT_PUT:
      // Exactly 0 and 1 are allowed; 2 or -1 gives the inhibit error.
      return (value == 0 || value == 1) ? KXRC_NONE : KXRC_INHIBIT_VALUE_ERROR;
    case KXIA_TRIGGER_CONTROL:
      return (value == KXTC_OFF || value == KXTC_ON) ? KXRC_NONE : KXRC_TRIGGER_CONTROL_ERROR;
    case KXIA_TRIGGER_TYPE:
      // A range test, which relies on the trigger type constants being consecutive from KXTT_NONE
      // to KXTT_DEPTH.
      return (value >= KXTT_NONE && value <= KXTT_DEPTH) ? KXRC_NONE : KXRC_TRIGGER_TYPE_ERROR;
    case KXIA_TRIGGER_DEPTH:
      // A depth of 0 is refused, while no upper limit is applied here.
      return value >= 1 ? KXRC_NONE : KXRC_TRIGGER_DEPTH_ERROR;
    case KXIA_TRIGGER_MSG_PRIORITY:
      // Both ends are allowed, so 0 and kMaxPriority pass and kMaxPriority + 1 fails.
      return (value >= 0 && value <= kMaxPriority) ? KXRC_NONE : KXRC_TRIGGER_MSG_PRIORITY_ERR;
    case KXIA_Q_SERVICE_INTERVAL:
      // The service interval and its event share one general reason code, unlike the attributes
      // above, which each have a specific one.
      return (value >= 0 && value <= kMaxServiceInterval) ? KXRC_NONE : KXRCCF_ATTR_VALUE_ERROR;
    case KXIA_Q_SERVICE_INTERVAL_EVENT:
      return (value >= KXQSIE_NONE && value <= KXQSIE_OK) ? KXRC_NONE : KXRCCF_ATTR_VALUE_ERROR;
    default:
      // Every integer attribute marked settable in the table has a case above. A newly settable
      // one would be accepted with any value until it is given a case too.
      return KXRC_NONE;
  }
}

}  // namespace kxqm
