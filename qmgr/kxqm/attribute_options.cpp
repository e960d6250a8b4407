// attribute_options.cpp: the rows of the queue, queue manager and process
// options, and the changes their values make (see the header).
#include "attribute_options.h"

#include "engine/defaults.h"
#include "engine/names.h"

namespace kxqm::tool {

namespace {

constexpr std::int64_t kName = static_cast<std::int64_t>(kNameLength);

const std::vector<Choice> kYesNo = {{"yes", 1}, {"no", 0}};
const std::vector<Choice> kEnabledDisabled = {{"enabled", KXEVR_ENABLED},
                                              {"disabled", KXEVR_DISABLED}};

// A row for one of the queue manager's event switches.
OptionRow qmgr_event(const char* name, QmgrInt attribute, const char* help) {
  return {.name = name,
          .form = ValueForm::kChoice,
          .choices = kEnabledDisabled,
          .help = help,
          .sets = {.qmgr = attribute}};
}

// A row for a queue's name option: '' clears it.
OptionRow queue_name(const char* name, const char* placeholder, QueueText attribute,
                     const char* help, Completes completes = Completes::kQueue) {
  return {.name = name,
          .form = ValueForm::kName,
          .placeholder = placeholder,
          .hi = kName,
          .help = help,
          .completes = completes,
          .sets = {.queue = attribute}};
}

// The queue options.
const OptionRow kMaxDepth{.name = "--max-depth",
                          .form = ValueForm::kNumber,
                          .placeholder = "N",
                          .hi = kMaxDepthLimit,
                          .help = "most messages the queue holds",
                          .default_note = "default 5000",
                          .sets = {.queue = QueueInt::kMaxDepth}};
const OptionRow kMaxMsgLength{.name = "--max-msg-length",
                              .form = ValueForm::kNumber,
                              .placeholder = "N",
                              .hi = kMaxMsgLengthLimit,
                              .help = "longest message in bytes",
                              .default_note = "default 4194304",
                              .sets = {.queue = QueueInt::kMaxMsgLength}};
const OptionRow kDefPriority{.name = "--priority",
                             .form = ValueForm::kNumber,
                             .placeholder = "N",
                             .hi = kMaxPriority,
                             .help = "default message priority",
                             .default_note = "default 0",
                             .sets = {.queue = QueueInt::kDefPriority}};
const OptionRow kDefPersistence{.name = "--persistent",
                                .form = ValueForm::kChoice,
                                .choices = kYesNo,
                                .help = "whether messages are persistent by default",
                                .default_note = "default no",
                                .sets = {.queue = QueueInt::kDefPersistence}};
const OptionRow kSequence{.name = "--sequence",
                          .form = ValueForm::kChoice,
                          .choices = {{"priority", KXMDS_PRIORITY}, {"fifo", KXMDS_FIFO}},
                          .help = "delivery order",
                          .default_note = "default priority",
                          .sets = {.queue = QueueInt::kDeliverySequence}};
const OptionRow kInhibitGet{
    .name = "--get",
    .form = ValueForm::kChoice,
    .choices = {{"enabled", KXQA_GET_ALLOWED}, {"inhibited", KXQA_GET_INHIBITED}},
    .help = "whether gets are allowed",
    .sets = {.queue = QueueInt::kInhibitGet}};
const OptionRow kInhibitPut{
    .name = "--put",
    .form = ValueForm::kChoice,
    .choices = {{"enabled", KXQA_PUT_ALLOWED}, {"inhibited", KXQA_PUT_INHIBITED}},
    .help = "whether puts are allowed",
    .sets = {.queue = QueueInt::kInhibitPut}};
const OptionRow kShareable{.name = "--shareable",
                           .form = ValueForm::kChoice,
                           .choices = kYesNo,
                           .help = "whether several handles may get from it at once",
                           .sets = {.queue = QueueInt::kShareability}};
const OptionRow kTrigger{.name = "--trigger",
                         .form = ValueForm::kChoice,
                         .choices = {{"on", KXTC_ON}, {"off", KXTC_OFF}},
                         .help = "trigger control",
                         .sets = {.queue = QueueInt::kTriggerControl}};
const OptionRow kTriggerType{.name = "--trigger-type",
                             .form = ValueForm::kChoice,
                             .choices = {{"first", KXTT_FIRST},
                                         {"every", KXTT_EVERY},
                                         {"depth", KXTT_DEPTH},
                                         {"none", KXTT_NONE}},
                             .help = "when a trigger message is sent",
                             .sets = {.queue = QueueInt::kTriggerType}};
const OptionRow kTriggerDepth{.name = "--trigger-depth",
                              .form = ValueForm::kNumber,
                              .placeholder = "N",
                              .lo = 1,
                              .hi = kMaxDepthLimit,
                              .help = "trigger depth",
                              .sets = {.queue = QueueInt::kTriggerDepth}};
const OptionRow kTriggerPriority{.name = "--trigger-priority",
                                 .form = ValueForm::kNumber,
                                 .placeholder = "N",
                                 .hi = kMaxPriority,
                                 .help = "lowest message priority that triggers",
                                 .sets = {.queue = QueueInt::kTriggerMsgPriority}};
const OptionRow kTriggerData{.name = "--trigger-data",
                             .form = ValueForm::kText,
                             .placeholder = "TEXT",
                             .hi = 64,
                             .help = "trigger data",
                             .sets = {.queue = QueueText::kTriggerData}};
const OptionRow kInitiationQueue = queue_name("--initiation-queue", "Q", QueueText::kInitiationQueue,
                                              "queue that receives the trigger messages");
const OptionRow kProcessName =
    queue_name("--process", "NAME", QueueText::kProcessName,
               "process definition named in the trigger messages", Completes::kProcess);
const OptionRow kUsageOption{.name = "--usage",
                       .form = ValueForm::kChoice,
                       .choices = {{"normal", KXUS_NORMAL}, {"transmission", KXUS_TRANSMISSION}},
                       .help = "transmission queues hold messages for other\nqueue managers",
                       .sets = {.queue = QueueInt::kUsage}};
const OptionRow kBaseQueue = queue_name("--base", "Q", QueueText::kBaseQueueName,
                                        "alias queues: the queue the alias stands for");
const OptionRow kRemoteQueue =
    queue_name("--remote-queue", "Q", QueueText::kRemoteQueueName,
               "remote queues: the queue's name on the other queue manager");
const OptionRow kRemoteQmgr =
    queue_name("--remote-qmgr", "QM", QueueText::kRemoteQmgrName,
               "remote queues: the queue manager that holds it", Completes::kQmgr);
const OptionRow kXmitQueue = queue_name(
    "--xmit-queue", "Q", QueueText::kXmitQueueName,
    "remote queues: the transmission queue (default: the\nqueue named after QM, else the "
    "default one)");
const OptionRow kDepthHighEvent{.name = "--depth-high-event",
                                .form = ValueForm::kChoice,
                                .choices = kEnabledDisabled,
                                .help = "an event when the depth reaches the high limit",
                                .sets = {.queue = QueueInt::kDepthHighEvent}};
const OptionRow kDepthHighLimit{.name = "--depth-high-limit",
                                .form = ValueForm::kNumber,
                                .placeholder = "PERCENT",
                                .hi = 100,
                                .help = "the high limit, in percent of the maximum depth",
                                .sets = {.queue = QueueInt::kDepthHighLimit}};
const OptionRow kDepthLowEvent{.name = "--depth-low-event",
                               .form = ValueForm::kChoice,
                               .choices = kEnabledDisabled,
                               .help = "an event when the depth falls to the low limit",
                               .sets = {.queue = QueueInt::kDepthLowEvent}};
const OptionRow kDepthLowLimit{.name = "--depth-low-limit",
                               .form = ValueForm::kNumber,
                               .placeholder = "PERCENT",
                               .hi = 100,
                               .help = "the low limit, in percent of the maximum depth",
                               .sets = {.queue = QueueInt::kDepthLowLimit}};
const OptionRow kDepthMaxEvent{.name = "--depth-max-event",
                               .form = ValueForm::kChoice,
                               .choices = kEnabledDisabled,
                               .help = "an event when the queue is full",
                               .sets = {.queue = QueueInt::kDepthMaxEvent}};
const OptionRow kServiceInterval{.name = "--service-interval",
                                 .form = ValueForm::kNumber,
                                 .placeholder = "MS",
                                 .hi = kMaxServiceInterval,
                                 .help = "how long a message may wait for a getter, in\nmilliseconds",
                                 .sets = {.queue = QueueInt::kServiceInterval}};
const OptionRow kServiceIntervalEvent{
    .name = "--service-interval-event",
    .form = ValueForm::kChoice,
    .choices = {{"high", KXQSIE_HIGH}, {"ok", KXQSIE_OK}, {"none", KXQSIE_NONE}},
    .help = "the service interval event watched for:\nhigh when a message waited longer, ok when "
            "a get\nafter that is within it; each switches to the other",
    .sets = {.queue = QueueInt::kServiceIntervalEvent}};

// The queue manager options.
const OptionRow kDeadLetterQueue{.name = "--dead-letter-queue",
                                 .form = ValueForm::kName,
                                 .placeholder = "Q",
                                 .hi = kName,
                                 .help = "where undeliverable messages go ('' for none)",
                                 .completes = Completes::kQueue,
                                 .sets = {.qmgr = QmgrText::kDeadLetterQueue}};
const OptionRow kDefaultXmitQueue{
    .name = "--default-xmit-queue",
    .form = ValueForm::kName,
    .placeholder = "Q",
    .hi = kName,
    .help = "transmission queue for queue managers that have\nnone of their own name ('' for none)",
    .completes = Completes::kQueue,
    .sets = {.qmgr = QmgrText::kDefXmitQueue}};
const OptionRow kInhibitEvents =
    qmgr_event("--inhibit-events", QmgrInt::kInhibitEvent, "gets and puts refused as inhibited");
const OptionRow kLocalEvents =
    qmgr_event("--local-events", QmgrInt::kLocalEvent, "opens of unknown names");
const OptionRow kRemoteEvents = qmgr_event("--remote-events", QmgrInt::kRemoteEvent,
                                           "remote queues that cannot be resolved");
const OptionRow kPerformanceEvents = qmgr_event("--performance-events", QmgrInt::kPerformanceEvent,
                                                "queue full, depth high and low");
const OptionRow kChannelEvents =
    qmgr_event("--channel-events", QmgrInt::kChannelEvent, "channels started and stopped");
const OptionRow kStartStopEvents = qmgr_event("--start-stop-events", QmgrInt::kStartStopEvent,
                                              "the queue manager started and stopped");

// The process options.
const OptionRow kApplType{.name = "--appl-type",
                          .form = ValueForm::kChoiceOrNumber,
                          .placeholder = "N",
                          .choices = {{"posix", KXAT_POSIX}, {"script", KXAT_SCRIPT}},
                          .hi = KXAT_USER_LAST,
                          .help = "how a trigger monitor starts the application\n",
                          .sets = {.process = &ProcessDefinition::appl_type}};
const OptionRow kApplId{.name = "--appl-id",
                        .form = ValueForm::kText,
                        .placeholder = "TEXT",
                        .hi = 256,
                        .help = "the application to start",
                        .sets = {.process = &ProcessDefinition::appl_id}};
const OptionRow kEnvData{.name = "--env-data",
                         .form = ValueForm::kText,
                         .placeholder = "TEXT",
                         .hi = 128,
                         .help = "environment data",
                         .sets = {.process = &ProcessDefinition::env_data}};
const OptionRow kUserData{.name = "--user-data",
                          .form = ValueForm::kText,
                          .placeholder = "TEXT",
                          .hi = 128,
                          .help = "user data",
                          .sets = {.process = &ProcessDefinition::user_data}};

}  // namespace

const OptionRow kDescriptionOption{.name = "--description",
                                   .form = ValueForm::kText,
                                   .placeholder = "TEXT",
                                   .hi = 64,
                                   .help = "description",
                                   .sets = {.queue = QueueText::kDescription,
                                            .qmgr = QmgrText::kDescription,
                                            .process = &ProcessDefinition::description}};

const OptionRows& queue_options() {
  static const OptionRows rows = {
      &kMaxDepth,       &kMaxMsgLength,    &kDefPriority,       &kDefPersistence,
      &kSequence,       &kInhibitGet,      &kInhibitPut,        &kShareable,
      &kTrigger,        &kTriggerType,     &kTriggerDepth,      &kTriggerPriority,
      &kTriggerData,    &kInitiationQueue, &kProcessName,       &kUsageOption,
      &kBaseQueue,      &kRemoteQueue,     &kRemoteQmgr,        &kXmitQueue,
      &kDepthHighEvent, &kDepthHighLimit,  &kDepthLowEvent,     &kDepthLowLimit,
      &kDepthMaxEvent,  &kServiceInterval, &kServiceIntervalEvent, &kDescriptionOption};
  return rows;
}

const OptionRows& qmgr_options() {
  static const OptionRows rows = {&kDescriptionOption, &kDeadLetterQueue,   &kDefaultXmitQueue,
                                  &kInhibitEvents,     &kLocalEvents,       &kRemoteEvents,
                                  &kPerformanceEvents, &kChannelEvents,     &kStartStopEvents};
  return rows;
}

const OptionRows& process_options() {
  static const OptionRows rows = {&kApplType, &kApplId, &kEnvData, &kUserData,
                                  &kDescriptionOption};
  return rows;
}

void queue_changes(const Args& args, std::vector<QueueIntChange>* ints,
                   std::vector<QueueTextChange>* texts) {
  for (const OptionRow* row : queue_options()) {
    auto it = args.values.find(row->name);
    if (it == args.values.end()) continue;
    if (const auto* a = std::get_if<QueueInt>(&row->sets.queue))
      ints->push_back({*a, static_cast<std::int32_t>(it->second.number)});
    else if (const auto* t = std::get_if<QueueText>(&row->sets.queue))
      texts->push_back({*t, it->second.text});
  }
}

bool qmgr_changes(const Args& args, QmgrDefinition* qmgr) {
  bool changed = false;
  for (const OptionRow* row : qmgr_options()) {
    auto it = args.values.find(row->name);
    if (it == args.values.end()) continue;
    if (const auto* a = std::get_if<QmgrInt>(&row->sets.qmgr))
      qmgr->set(*a, static_cast<std::int32_t>(it->second.number));
    else if (const auto* t = std::get_if<QmgrText>(&row->sets.qmgr))
      qmgr->set_text(*t, it->second.text);
    changed = true;
  }
  return changed;
}

bool process_changes(const Args& args, ProcessDefinition* process) {
  bool changed = false;
  for (const OptionRow* row : process_options()) {
    auto it = args.values.find(row->name);
    if (it == args.values.end()) continue;
    if (const auto* n = std::get_if<std::int32_t ProcessDefinition::*>(&row->sets.process))
      process->**n = static_cast<std::int32_t>(it->second.number);
    else if (const auto* t = std::get_if<std::string ProcessDefinition::*>(&row->sets.process))
      process->**t = it->second.text;
    changed = true;
  }
  return changed;
}

}  // namespace kxqm::tool
