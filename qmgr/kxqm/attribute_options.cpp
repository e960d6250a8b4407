// attribute_options.cpp: the rows of the queue, queue manager and process
// options, and the changes their values make (see the header).
#include "attribute_options.h"

#include "engine/defaults.h"
#include "engine/names.h"

namespace kxqm::tool {

namespace {

constexpr std::int64_t kName = static_cast<std::int64_t>(kNameLength);

// The rows below read these lists while they are built, and the objects of one file are
// initialised from top to bottom, so the lists must stay above the rows.
const std::vector<Choice> kYesNo = {{"yes", 1}, {"no", 0}};
const std::vector<Choice> kEnabledDisabled = {{"enabled", KXEVR_ENABLED},
                                              {"disabled", KXEVR_DISABLED}};

// row, setting attribute of a queue.
OptionRow queue(OptionRow row, std::variant<QueueInt, QueueText> attribute) {
  // The visit unwraps attribute, so that sets.queue holds a QueueInt or a QueueText itself;
  // queue_changes tells numbers from texts by that type. The row is a copy, changed and handed
  // back, which lets each constant below be built in one expression.
  std::visit([&](auto a) { row.sets.queue = a; }, attribute);
  return row;
}

// row, setting attribute of the queue manager.
OptionRow qmgr(OptionRow row, std::variant<QmgrInt, QmgrText> attribute) {
  // Only sets.qmgr is filled, the member that qmgr_changes looks at.
  std::visit([&](auto a) { row.sets.qmgr = a; }, attribute);
  return row;
}

// A queue's name option, '' clearing it.
OptionRow queue_name(const char* name, const char* placeholder, QueueText attribute,
                     const char* help, Completes completes = Completes::kQueue) {
  return queue(name_row(name, placeholder, 0, kName, completes, help), attribute);
}

// One of the queue manager's event switches.
OptionRow qmgr_event(const char* name, QmgrInt attribute, const char* help) {
  // The switches share one list of choices, so "--local-events enabled" sets kLocalEvent to
  // KXEVR_ENABLED.
  return qmgr(choice_row(name, kEnabledDisabled, help), attribute);
}

// A process definition's text, setting field.
OptionRow process_text(const char* name, std::int64_t longest,
                       std::string ProcessDefinition::*field, const char* help) {
  // field is a pointer to a member and is tied to no definition yet; process_changes applies it to
  // the one it is given.
  OptionRow row = text_row(name, longest, help);
  row.sets.process = field;
  return row;
}

// The queue options, in the order of their help.
const OptionRow kMaxDepth = queue(number_row("--max-depth", "N", 0, kMaxDepthLimit,
                                             "most messages the queue holds", "default 5000"),
                                  QueueInt::kMaxDepth);
// The upper bound must fit in 32 bits, since queue_changes narrows the number; this holds for the
// other numeric queue rows too. The default in the last argument is only text: an option left out
// makes no change, so that text has to be kept in step by hand.
const OptionRow kMaxMsgLength = queue(number_row("--max-msg-length", "N", 0, kMaxMsgLengthLimit,
                                                 "longest message in bytes", "default 4194304"),
                                      QueueInt::kMaxMsgLength);
const OptionRow kDefPriority =
    queue(number_row("--priority", "N", 0, kMaxPriority, "default message priority", "default 0"),
          QueueInt::kDefPriority);
const OptionRow kDefPersistence = queue(
    choice_row("--persistent", kYesNo, "whether messages are persistent by default", "default no"),
    QueueInt::kDefPersistence);
const OptionRow kSequence =
    queue(choice_row("--sequence", {{"priority", KXMDS_PRIORITY}, {"fifo", KXMDS_FIFO}},
                     "delivery order", "default priority"),
          QueueInt::kDeliverySequence);
// The option says what is enabled while the attribute is named for what is inhibited, so "enabled"
// maps to KXQA_GET_ALLOWED. The row for "--put" turns its words round in the same way.
const OptionRow kInhibitGet =
    queue(choice_row("--get", {{"enabled", KXQA_GET_ALLOWED}, {"inhibited", KXQA_GET_INHIBITED}},
                     "whether gets are allowed"),
          QueueInt::kInhibitGet);
const OptionRow kInhibitPut =
    queue(choice_row("--put", {{"enabled", KXQA_PUT_ALLOWED}, {"inhibited", KXQA_PUT_INHIBITED}},
                     "whether puts are allowed"),
          QueueInt::kInhibitPut);
const OptionRow kShareable =
    queue(choice_row("--shareable", kYesNo, "whether several handles may get from it at once"),
          QueueInt::kShareability);
const OptionRow kTrigger =
    queue(choice_row("--trigger", {{"on", KXTC_ON}, {"off", KXTC_OFF}}, "trigger control"),
          QueueInt::kTriggerControl);
// Each row changes one attribute only. "--trigger-type depth" neither switches the trigger control
// on nor sets the depth; "--trigger" and "--trigger-depth" do that.
const OptionRow kTriggerType = queue(
    choice_row(
        "--trigger-type",
        {{"first", KXTT_FIRST}, {"every", KXTT_EVERY}, {"depth", KXTT_DEPTH}, {"none", KXTT_NONE}},
        "when a trigger message is sent"),
    QueueInt::kTriggerType);
// The range starts at 1, unlike that of the other numeric queue rows, so a trigger depth of 0 is
// refused.
const OptionRow kTriggerDepth =
    queue(number_row("--trigger-depth", "N", 1, kMaxDepthLimit, "trigger depth"),
          QueueInt::kTriggerDepth);
const OptionRow kTriggerPriority = queue(
    number_row("--trigger-priority", "N", 0, kMaxPriority, "lowest message priority that triggers"),
    QueueInt::kTriggerMsgPriority);
const OptionRow kTriggerData =
    queue(text_row("--trigger-data", 64, "trigger data"), QueueText::kTriggerData);
// queue_changes passes the name on as text and does not look up whether such a queue exists.
const OptionRow kInitiationQueue =
    queue_name("--initiation-queue", "Q", QueueText::kInitiationQueue,
               "queue that receives the trigger messages");
// This names a process and not a queue, so the default that queue_name has for completes must be
// overridden.
const OptionRow kProcessName =
    queue_name("--process", "NAME", QueueText::kProcessName,
               "process definition named in the trigger messages", Completes::kProcess);
const OptionRow kUsageOption =
    queue(choice_row("--usage", {{"normal", KXUS_NORMAL}, {"transmission", KXUS_TRANSMISSION}},
                     "transmission queues hold messages for other\nqueue managers"),
          QueueInt::kUsage);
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
const OptionRow kDepthHighEvent =
    queue(choice_row("--depth-high-event", kEnabledDisabled,
                     "an event when the depth reaches the high limit"),
          QueueInt::kDepthHighEvent);
// A percentage, not a count: with a maximum depth of 5000, a limit of 80 stands for 4000 messages.
// It is passed on as the percentage, without conversion.
const OptionRow kDepthHighLimit =
    queue(number_row("--depth-high-limit", "PERCENT", 0, 100,
                     "the high limit, in percent of the maximum depth"),
          QueueInt::kDepthHighLimit);
const OptionRow kDepthLowEvent = queue(choice_row("--depth-low-event", kEnabledDisabled,
                                                  "an event when the depth falls to the low limit"),
                                       QueueInt::kDepthLowEvent);
// The limit and its event are separate attributes, so setting this one does not enable
// "--depth-low-event".
const OptionRow kDepthLowLimit = queue(number_row("--depth-low-limit", "PERCENT", 0, 100,
                                                  "the low limit, in percent of the maximum depth"),
                                       QueueInt::kDepthLowLimit);
const OptionRow kDepthMaxEvent =
    queue(choice_row("--depth-max-event", kEnabledDisabled, "an event when the queue is full"),
          QueueInt::kDepthMaxEvent);
const OptionRow kServiceInterval =
    queue(number_row("--service-interval", "MS", 0, kMaxServiceInterval,
                     "how long a message may wait for a getter, in\nmilliseconds"),
          QueueInt::kServiceInterval);
// One attribute holds all three states, so high and ok cannot both be asked for at once.
const OptionRow kServiceIntervalEvent =
    queue(choice_row("--service-interval-event",
                     {{"high", KXQSIE_HIGH}, {"ok", KXQSIE_OK}, {"none", KXQSIE_NONE}},
                     "the service interval event watched for:\nhigh when a message waited "
                     "longer, ok when a get\nafter that is within it; each switches to the other"),
          QueueInt::kServiceIntervalEvent);

// The queue manager options.
const OptionRow kDeadLetterQueue =
    qmgr(name_row("--dead-letter-queue", "Q", 0, kName, Completes::kQueue,
                  "where undeliverable messages go ('' for none)"),
         QmgrText::kDeadLetterQueue);
const OptionRow kDefaultXmitQueue =
    qmgr(name_row("--default-xmit-queue", "Q", 0, kName, Completes::kQueue,
                  "transmission queue for queue managers that have\nnone of their own name ('' "
                  "for none)"),
         QmgrText::kDefXmitQueue);
const OptionRow kInhibitEvents =
    qmgr_event("--inhibit-events", QmgrInt::kInhibitEvent, "gets and puts refused as inhibited");
const OptionRow kLocalEvents =
    qmgr_event("--local-events", QmgrInt::kLocalEvent, "opens of unknown names");
const OptionRow kRemoteEvents =
    qmgr_event("--remote-events", QmgrInt::kRemoteEvent, "remote queues that cannot be resolved");
// This sets an attribute of the queue manager; the depth events of a single queue have rows of
// their own among the queue options.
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
const OptionRow kApplId =
    process_text("--appl-id", 256, &ProcessDefinition::appl_id, "the application to start");
const OptionRow kEnvData =
    process_text("--env-data", 128, &ProcessDefinition::env_data, "environment data");
const OptionRow kUserData =
    process_text("--user-data", 128, &ProcessDefinition::user_data, "user data");

// One row serves all three kinds of object, so it fills all three members of sets. Each of the
// functions that make changes reads only its own member, so the same "--description" ends up in
// the right kind of definition.
OptionRow description() {
  OptionRow row = text_row("--description", 64, "description");
  row.sets = {.queue = QueueText::kDescription,
              .qmgr = QmgrText::kDescription,
              .process = &ProcessDefinition::description};
  return row;
}

}  // namespace

const OptionRow kDescriptionOption = description();

// queue_changes walks this list, so a new queue row has no effect until it is added here. The list
// holds the addresses of constants that are initialised at program start; a call from another
// file's static initialiser could find rows that are not filled yet.
const OptionRows& queue_options() {
  static const OptionRows rows = {
      &kMaxDepth,       &kMaxMsgLength,    &kDefPriority,          &kDefPersistence,
      &kSequence,       &kInhibitGet,      &kInhibitPut,           &kShareable,
      &kTrigger,        &kTriggerType,     &kTriggerDepth,         &kTriggerPriority,
      &kTriggerData,    &kInitiationQueue, &kProcessName,          &kUsageOption,
      &kBaseQueue,      &kRemoteQueue,     &kRemoteQmgr,           &kXmitQueue,
      &kDepthHighEvent, &kDepthHighLimit,  &kDepthLowEvent,        &kDepthLowLimit,
      &kDepthMaxEvent,  &kServiceInterval, &kServiceIntervalEvent, &kDescriptionOption};
  return rows;
}

// The description comes first here but last in the other two lists; all three point to the same
// row.
const OptionRows& qmgr_options() {
  static const OptionRows rows = {&kDescriptionOption, &kDeadLetterQueue, &kDefaultXmitQueue,
                                  &kInhibitEvents,     &kLocalEvents,     &kRemoteEvents,
                                  &kPerformanceEvents, &kChannelEvents,   &kStartStopEvents};
  return rows;
}

const OptionRows& process_options() {
  static const OptionRows rows = {&kApplType, &kApplId, &kEnvData, &kUserData, &kDescriptionOption};
  return rows;
}

// Appends to both vectors without clearing them, at most one change for each row, in the order of
// the list and not of the command line: "--usage normal --max-depth 100" puts {kMaxDepth, 100}
// into ints before the change of kUsage.
void queue_changes(const Args& args, std::vector<QueueIntChange>* ints,
                   std::vector<QueueTextChange>* texts) {
  for (const OptionRow* row : queue_options()) {
    // The lookup is in the values, not the raw options, so read_values must have run first;
    // without it nothing is found and no change is made.
    auto it = args.values.find(row->name);
    if (it == args.values.end()) continue;
    // get_if gives null when the row holds another type, so a row that sets neither kind of queue
    // attribute is passed over.
    if (const auto* a = std::get_if<QueueInt>(&row->sets.queue))
      ints->push_back({*a, static_cast<std::int32_t>(it->second.number)});
    else if (const auto* t = std::get_if<QueueText>(&row->sets.queue))
      texts->push_back({*t, it->second.text});
  }
}

// Writes straight into qmgr instead of collecting changes. The result says whether an option of
// this list was given, not whether a value differs: setting a switch to what it already was still
// returns true.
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

// Fields whose options were not given keep their contents, so the caller must pass a definition
// that already holds the values to be kept.
bool process_changes(const Args& args, ProcessDefinition* process) {
  bool changed = false;
  for (const OptionRow* row : process_options()) {
    auto it = args.values.find(row->name);
    if (it == args.values.end()) continue;
    // n points to a pointer to member, so *n is the member and ->* picks it out of process. A
    // number goes to a std::int32_t field such as appl_type, a text to a std::string field such as
    // appl_id.
    if (const auto* n = std::get_if<std::int32_t ProcessDefinition::*>(&row->sets.process))
      process->** n = static_cast<std::int32_t>(it->second.number);
    else if (const auto* t = std::get_if<std::string ProcessDefinition::*>(&row->sets.process))
      process->** t = it->second.text;
    changed = true;
  }
  return changed;
}

}  // namespace kxqm::tool
