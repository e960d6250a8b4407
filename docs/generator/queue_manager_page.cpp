// queue_manager_page.cpp: the queue manager behind the package: its
// objects and system queues, its limits, every attribute selector with the
// objects that have it and the values new objects start with (all read from
// the queue manager's own tables and defaults), the messages it sends of its
// own accord (report options from its report table, event and parameter
// short names from the package's), and the reason codes it returns with
// their meanings.
#include <algorithm>
#include <string>

#include "constant_names.h"
#include "core/constant_table.h"
#include "decoders/event_names.h"
#include "engine/attributes.h"
#include "engine/defaults.h"
#include "engine/reports.h"
#include "markdown.h"
#include "reference.h"

namespace zolka_docs {

namespace {

// Writes queue-manager.md as one string: fixed introduction first, then one section from each
// helper. Limits, attributes and report options are read from the engine's constants, tables and
// default definitions and so follow them, while the introduction, the list of events and the
// explanatory prose are literals that have to be kept true by hand. Numbers are turned into
// constant names by looking for a value among names with a given prefix. The order of the sections
// matters in one place: events_section starts with a third-level heading and belongs under the
// second-level heading that reports_section opens.
constexpr char kIntroduction[] =
    "# Queue manager\n\n"
    "The package reaches queues through the client library `KXIC32`, which is a whole queue "
    "manager in itself: it runs inside the calling process and keeps each queue manager's "
    "objects and messages in a store of its own: an SQLite file under the directory "
    "`$KXQM_HOME` (`~/.kxqm` when unset), or a PostgreSQL database named when the queue "
    "manager is created. Any number of threads and processes can use the same queue manager "
    "at once; waits for messages are woken across processes. The command `kxqm` creates and "
    "deletes queue managers, defines, shows, changes and clears their objects, puts, gets and "
    "browses messages, watches queue depths and runs channels; `kxqm --help` lists its "
    "commands.\n\n"
    "## Objects\n\n"
    "| Object | Opened with `od.OT` | What it is |\n"
    "|---|---|---|\n"
    "| queue manager | `KXOT_Q_MGR` | the queue manager itself, opened to inquire its "
    "attributes |\n"
    "| local queue | `KXOT_Q` | holds messages |\n"
    "| model queue | `KXOT_Q` | a pattern: opening it creates a dynamic local queue, named "
    "by `od.DQM` (an ending `*` is replaced by a unique suffix), temporary or permanent as "
    "the model's `KXIA_DEFINITION_TYPE` says; the new queue's name comes back in the output "
    "descriptor's `od.ON` |\n"
    "| alias queue | `KXOT_Q` | another name for a local or remote queue |\n"
    "| remote queue | `KXOT_Q` | a local definition of a queue on another queue manager: "
    "messages put to it wait on a transmission queue, each behind a transmission-queue "
    "header, until a channel moves them |\n"
    "| process | `KXOT_PROCESS` | the application that a trigger starts, opened to inquire "
    "it |\n\n";

// The queues every new queue manager has.
struct SystemQueue {
  std::string_view name;
  // Markdown text for the table's second column, so code spans are written into it directly; the
  // name gets its code span when the row is made.
  const char* use;
};

// The names come from the engine's constants, but the choice of queues and what they are for is
// written here. A system queue added to the engine appears on the page only once it has a row in
// this list.
constexpr SystemQueue kSystemQueues[] = {
    {kxqm::kDeadLetterQueue,
     "messages that cannot be delivered, each behind a dead-letter header (`ZOLKAHXT`)"},
    {kxqm::kDefaultModelQueue, "the model for temporary dynamic queues"},
    {kxqm::kCommandQueue, "the queue manager's command input queue"},
    {kxqm::kQmgrEventQueue, "queue-manager events (`ZOLKAEVENT`)"},
    {kxqm::kPerfmEventQueue,
     "performance events: queue depth, queue full and queue service interval"},
    {kxqm::kChannelEventQueue, "channel events"},
    {kxqm::kDefaultInitiationQueue, "trigger messages (`ZOLKATM`)"},
};

// Names of the values of an attribute, by the family that holds them.
struct ValueFamily {
  // Ties an attribute selector to the name prefixes under which the names of its values are found.
  // The same number can stand for different things in different families, so a value can only be
  // named with its attribute known.
  KXLONG selector;
  // More than one prefix is possible: the shareability values have no common start that is theirs
  // alone, so both names are given in full.
  std::vector<std::string> prefixes;
};
// Several attributes draw their values from names starting with KXQA_, so their rows use longer
// prefixes such as KXQA_GET_ and KXQA_PUT_. With the short prefix, the value of one attribute
// could be shown under a name that belongs to another. The order of the rows has no meaning, but
// each selector should appear once, as the first match is taken.
const ValueFamily kValueFamilies[] = {
    {KXIA_APPL_TYPE, {"KXAT_"}},
    {KXIA_AUTHORITY_EVENT, {"KXEVR_"}},
    {KXIA_COMMAND_LEVEL, {"KXCMDL_"}},
    {KXIA_DEF_INPUT_OPEN_OPTION, {"KXOO_INPUT_"}},
    {KXIA_DEF_PERSISTENCE, {"KXPER_"}},
    {KXIA_DEFINITION_TYPE, {"KXQDT_"}},
    {KXIA_HARDEN_GET_BACKOUT, {"KXQA_BACKOUT_"}},
    {KXIA_INHIBIT_EVENT, {"KXEVR_"}},
    {KXIA_INHIBIT_GET, {"KXQA_GET_"}},
    {KXIA_INHIBIT_PUT, {"KXQA_PUT_"}},
    {KXIA_LOCAL_EVENT, {"KXEVR_"}},
    {KXIA_MSG_DELIVERY_SEQUENCE, {"KXMDS_"}},
    {KXIA_PERFORMANCE_EVENT, {"KXEVR_"}},
    {KXIA_PLATFORM, {"KXPL_"}},
    {KXIA_Q_DEPTH_HIGH_EVENT, {"KXEVR_"}},
    {KXIA_Q_DEPTH_LOW_EVENT, {"KXEVR_"}},
    {KXIA_Q_DEPTH_MAX_EVENT, {"KXEVR_"}},
    {KXIA_Q_SERVICE_INTERVAL_EVENT, {"KXQSIE_"}},
    {KXIA_Q_TYPE, {"KXQT_"}},
    {KXIA_REMOTE_EVENT, {"KXEVR_"}},
    {KXIA_SCOPE, {"KXSCO_"}},
    {KXIA_SHAREABILITY, {"KXQA_SHAREABLE", "KXQA_NOT_SHAREABLE"}},
    {KXIA_START_STOP_EVENT, {"KXEVR_"}},
    {KXIA_SYNCPOINT, {"KXSP_"}},
    {KXIA_TRIGGER_CONTROL, {"KXTC_"}},
    {KXIA_TRIGGER_TYPE, {"KXTT_"}},
    {KXIA_USAGE, {"KXUS_"}},
};

// An empty list is a normal answer: it means that the attribute has no row above, and named_value
// then gets no prefix to search under.
std::vector<std::string> value_family(KXLONG selector) {
  for (const ValueFamily& f : kValueFamilies) {
    if (f.selector == selector) return f.prefixes;
  }
  return {};
}

// Attributes whose starting value depends on the moment or the name.
bool varies(KXLONG selector) {
  // Whatever date and time the default definitions hold says nothing about a real object, so
  // shown_text replaces these two with words.
  return selector == KXCA_CREATION_DATE || selector == KXCA_CREATION_TIME;
}

// The name given to all three default definitions. It doubles as a marker: a character attribute
// that comes back equal to it is shown as the object's own name. It must therefore differ from
// every real default text, or that default would be shown as a name too.
constexpr char kObjectName[] = "EXAMPLE";

// No value means that the object does not have the attribute, and the cell stays empty. That
// differs from a value of 0, which is shown.
std::string shown_int(KXLONG selector, std::optional<KXLONG> value) {
  if (!value) return "";
  return named_value(value_family(selector), *value);
}

// Tells apart an attribute the object lacks, which gives an empty cell, and one that starts out
// empty, which gives the word blanks. The tests run from special to general: creation date and
// time first, then the marker name, then the text itself. With the object named EXAMPLE, a value
// of EXAMPLE reads "its name", and any other non-empty text is shown as inline code.
std::string shown_text(KXLONG selector, const std::optional<std::string>& value) {
  if (!value) return "";
  if (varies(selector)) return "when created";
  if (*value == kObjectName) return "its name";
  return value->empty() ? "blanks" : code(*value);
}

// The values are the engine's own constants, so a changed limit needs no edit here. Command level
// and platform are shown through named_value because they are coded values and not quantities.
std::string limits_section() {
  Table table({"Limit", "Value"});
  table.row({"highest message priority", std::to_string(kxqm::kMaxPriority)});
  table.row({"longest message a queue may be given",
             std::to_string(kxqm::kMaxMsgLengthLimit) + " bytes"});
  table.row({"largest queue depth a queue may be given", std::to_string(kxqm::kMaxDepthLimit)});
  table.row(
      {"command level (`KXIA_COMMAND_LEVEL`)", named_value({"KXCMDL_"}, kxqm::kCommandLevel)});
  table.row({"platform (`KXIA_PLATFORM`)", named_value({"KXPL_"}, kxqm::kPlatform)});
  return "## Limits\n\n" + table.text() + "\n";
}

std::string system_queues_section() {
  Table table({"Queue", "For"});
  for (const SystemQueue& q : kSystemQueues) table.row({code(q.name), q.use});
  return "## System queues\n\nEvery new queue manager has these local queues:\n\n" + table.text() +
         "\n";
}

// Builds the attribute table by walking the constant table, which supplies the names and the order
// of the rows, and looking up each selector in the engine, which supplies the facts. The starting
// values are not written down anywhere here: they are read from default definitions built on the
// spot.
std::string attributes_section() {
  const kxqm::QueueDefinition queue = kxqm::default_local_queue(kObjectName);
  const kxqm::QmgrDefinition qmgr = kxqm::default_qmgr(kObjectName);
  const kxqm::ProcessDefinition process = kxqm::default_process(kObjectName);
  Table table({"Selector", "Value", "Form", "Of", "Set by applications", "New local queue",
               "New queue manager"});
  for (size_t i = 0; i < zolka::kConstantTableSize; ++i) {
    const zolka::ConstantRecord& record = zolka::kConstantTable[i];
    const std::string family = family_of(record.name);
    // The constant table holds names of all sorts; only the integer and character attribute
    // families are wanted. Event parameter names such as those starting with KXIACF_ or KXCACF_
    // belong to other families.
    if (family != "KXIA_" && family != "KXCA_") continue;
    // Markers have to be dropped by name, before the lookup. find_attribute goes by number alone,
    // so a marker whose number is also that of a real selector would otherwise get a row of its
    // own.
    if (is_range_marker(record.name)) continue;
    const kxqm::AttributeInfo* info = kxqm::find_attribute(record.value);
    // A selector that has a name but is unknown to the engine is left out, so the page lists only
    // attributes that the engine can find.
    if (info == nullptr) continue;
    const KXLONG selector = info->selector;
    std::vector<std::string> of;
    if (info->for_queue) of.push_back("queue");
    if (info->for_qmgr) of.push_back("queue manager");
    // The attribute record is asked directly about queues and queue managers, but for processes
    // the answer is worked out: if the default process yields a value for the selector, a process
    // has the attribute. Integer and character attributes have separate lookup functions, so
    // is_int decides which one to ask.
    const bool for_process = info->is_int ? kxqm::process_int(process, selector).has_value()
                                          : kxqm::process_text(process, selector).has_value();
    if (for_process) of.push_back("process");
    const std::string form =
        info->is_int ? "integer" : "characters, " + std::to_string(info->length);
    // The default definition is that of a local queue. An attribute can be marked as belonging to
    // queues and still have an empty cell here when the lookup on a local queue gives no value.
    std::string local = info->is_int ? shown_int(selector, kxqm::queue_int(queue, selector))
                                     : shown_text(selector, kxqm::queue_text(queue, selector));
    std::string manager = info->is_int ? shown_int(selector, kxqm::qmgr_int(qmgr, selector))
                                       : shown_text(selector, kxqm::qmgr_text(qmgr, selector));
    // Both names of a selector that has two would get a row, since the walk goes by name. An
    // attribute that none of the three kinds of object has is listed with the word none.
    table.row({code(record.name), std::to_string(selector), form,
               of.empty() ? "none" : joined(of, ", "), info->app_settable ? "yes" : "", local,
               manager});
  }
  return "## Attributes\n\n"
         "The selectors `ZOLKAINQ` and `ZOLKASET` accept, with the objects that have them. "
         "Inquiring an attribute that the object does not have answers "
         "`KXRC_SELECTOR_NOT_FOR_TYPE`; setting one that applications may not set answers "
         "`KXRC_SELECTOR_ERROR`. The last two columns give the value a local queue or a "
         "queue manager starts with when `kxqm` makes it without options; character values "
         "arrive blank padded to their length.\n\n" +
         table.text() + "\n";
}

// Brings together two sources: the names that have a meaning text, and the constant table, which
// knows their numbers. Only names with a text are listed, so giving a reason code a meaning is
// what puts it on this page.
std::string reasons_section() {
  struct Reason {
    int32_t value;
    std::string name;
    // Only the pointer is kept, so the text must stay valid until the table has been built.
    const char* meaning;
  };
  std::vector<Reason> reasons;
  for (const std::string& name : reason_codes_with_meaning()) {
    for (size_t i = 0; i < zolka::kConstantTableSize; ++i) {
      const zolka::ConstantRecord& record = zolka::kConstantTable[i];
      // The kind is checked as well as the name, so only a constant recorded as a reason code can
      // supply the number. A name without such a record adds no row.
      if (record.kind == zolka::kConstantReason && name == record.name) {
        reasons.push_back({record.value, name, reason_meaning(name)});
      }
    }
  }
  // Sorted by number, since a script sees the number first. The sort is stable, so names with the
  // same number keep the order in which they were listed.
  std::stable_sort(reasons.begin(), reasons.end(),
                   [](const Reason& a, const Reason& b) { return a.value < b.value; });
  Table table({"Reason", "Name", "Meaning"});
  for (const Reason& r : reasons) table.row({std::to_string(r.value), code(r.name), r.meaning});
  return "## Reason codes\n\n"
         "The reason codes the queue manager returns, or reports as the reason of an event "
         "message. A script finds the code as the first and third word of a function's "
         "result, in `ZOLKA.LASTAC`, and its name in `ZOLKA.RCMAP.n`. The constants page lists "
         "every `KXRC_` name; the others are not returned by this queue manager.\n\n" +
         table.text() + "\n";
}

// What the queue manager sends of its own accord: reports, events, trigger
// messages, dead letters and transmission messages.
std::string reports_section() {
  // The wording for one kind of report. The kind is the key that ties it to the engine's report
  // family, which holds the options and the feedback.
  struct KindText {
    kxqm::ReportKind kind;
    const char* report;
    const char* when;
  };
  // Rows may stand in any order here, because the loop below follows the order of the engine's
  // families.
  constexpr KindText kKinds[] = {
      {kxqm::ReportKind::kCoa, "confirm on arrival",
       "the message is placed on its destination queue: by the put, or by the queue manager that "
       "receives it over a channel; under syncpoint, when the unit of work is committed"},
      {kxqm::ReportKind::kCod, "confirm on delivery",
       "an application gets the message (a browse is no delivery); under syncpoint, when the "
       "unit of work is committed"},
      {kxqm::ReportKind::kExpiration, "expiration",
       "the message is discarded because its expiry has passed, by the get or browse that came "
       "to it"},
      {kxqm::ReportKind::kException, "exception",
       "a channel cannot put the message on its destination queue; the feedback is the reason"},
  };
  Table table({"Report", "Options", "Feedback", "Sent when"});
  for (const kxqm::ReportFamily& f : kxqm::report_families()) {
    for (const KindText& k : kKinds) {
      // Matches each family with its wording. A report family of a new kind needs an entry in
      // kKinds before it shows up in the table.
      if (k.kind != f.kind) continue;
      std::vector<std::string> options;
      // The three options run from no data to all of it, the order in which the text after the
      // table explains them. Each value must have at least one KXRO_ name, as front() needs a
      // non-empty list; if there are several names, the first is shown.
      for (KXLONG option : {f.plain, f.with_data, f.with_full_data})
        options.push_back(code(names_with_value({"KXRO_"}, option).front()));
      // KXFB_NONE in a family means that there is no fixed feedback code. For the exception
      // report, for example, the feedback is the reason why the message could not be delivered, so
      // the cell says that in words instead of naming a constant.
      const std::string feedback = f.feedback == KXFB_NONE
                                       ? "the reason code"
                                       : code(names_with_value({"KXFB_"}, f.feedback).front());
      table.row({k.report, joined(options, ", "), feedback, k.when});
    }
  }
  // Apart from the table, this is fixed text. Details such as the 100 bytes, the refused option
  // masks and the fate of a report that cannot be put are not read from the engine, so a change in
  // its report handling has to be repeated here.
  return "## Messages it sends\n\n"
         "### Report messages\n\n"
         "A message asks for reports with report options in its descriptor (`md.REP`) and names "
         "where they go with its reply-to queue and queue manager (`md.RTOQ`, `md.RTOQM`); a "
         "put that asks for reports without a reply-to queue fails with "
         "`KXRC_MISSING_REPLY_TO_Q`.\n\n" +
         table.text() +
         "\nThe plain option asks for a report without data, `_WITH_DATA` for one with the "
         "first 100 bytes of the message, `_WITH_FULL_DATA` for one with all of it (for a get "
         "that accepted a truncated message: what the getter received). A report has message "
         "type `KXMT_REPORT`; a new message identifier, or the message's own with "
         "`KXRO_PASS_MSG_ID`; the message's identifier as correlation identifier, or its "
         "correlation identifier with `KXRO_PASS_CORREL_ID`; the message's priority, "
         "persistence and identity context (user identifier, accounting token, application "
         "identity data); put application type `KXAT_QMGR` with the queue manager's name; the "
         "message's format, encoding and character set when it carries data; no expiry; no "
         "report options and a blank reply-to queue on the queue manager that sent it.\n\n"
         "It goes to the reply-to queue as a put with that queue and queue manager would, "
         "through a transmission queue to another queue manager; one that cannot be put there "
         "goes to the dead-letter queue behind a dead-letter header giving the reason, and one "
         "that cannot go there either is dropped: a report never changes the outcome of the "
         "call that caused it. Reports on work outside a unit of work are sent at once; on work "
         "under syncpoint, within the unit of work as it is committed. A report is never "
         "reported on, and a message behind a dead-letter or transmission header is on its "
         "way: getting it confirms nothing. `KXRO_DISCARD_MSG` drops a message a channel cannot "
         "deliver instead of dead-lettering it. Other report options: those in "
         "`KXRO_REJECT_UNSUP_MASK`, those in `KXRO_ACCEPT_UNSUP_IF_XMIT_MASK` on a message for "
         "this queue manager, and a `_WITH_DATA` or `_WITH_FULL_DATA` part without its report "
         "are refused with `KXRC_REPORT_OPTIONS_ERROR`; the rest of `KXRO_ACCEPT_UNSUP_MASK` "
         "is ignored with the warning `KXRC_UNKNOWN_REPORT_OPTION`.\n\n";
}

// Lists the events from a table written in this function and adds the other messages the queue
// manager sends. Event names, reason names and parameter names are looked up from the numbers, so
// only the conditions and the parameter lists are kept by hand.
std::string events_section() {
  struct Event {
    KXLONG reason;
    std::string_view queue;
    // Already Markdown, since a row may name two switches, a switch with a value, or a command
    // option.
    const char* switched_by;
    const char* when;
    // Selectors in the order in which the page shows them; they become short names only when the
    // row is made.
    std::vector<KXLONG> parameters;
  };
  // The two parameters that say which application caused the event. All the events on the
  // queue-manager event queue in this list include them, after the object names.
  const std::vector<KXLONG> application = {KXIA_APPL_TYPE, KXCACF_APPL_NAME};
  // The first list is taken by value, so the additions go to a copy and the shared lists stay as
  // they are. Joining a list of queue manager and queue name with application gives four
  // parameters in that order. Calls can be nested to add something after the application, as the
  // unknown object event does.
  auto with = [](std::vector<KXLONG> a, const std::vector<KXLONG>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  // Shared by all the performance events in the list below, whether they are about depth or about
  // the service interval.
  const std::vector<KXLONG> statistics = {KXCA_Q_MGR_NAME,       KXCA_BASE_Q_NAME,
                                          KXIA_TIME_SINCE_RESET, KXIA_HIGH_Q_DEPTH,
                                          KXIA_MSG_ENQ_COUNT,    KXIA_MSG_DEQ_COUNT};
  // Grouped by the queue the events go to. Closely related reasons can share a row: the one for
  // KXRC_UNKNOWN_XMIT_Q names the others in its text. The depth and service interval rows also say
  // what is watched for next, because such an event changes which of its relatives can follow:
  // after depth high, for instance, it is depth low or queue full.
  const std::vector<Event> events = {
      {KXRC_GET_INHIBITED, kxqm::kQmgrEventQueue, "`KXIA_INHIBIT_EVENT`",
       "a get is refused because gets are inhibited",
       with({KXCA_Q_MGR_NAME, KXCA_Q_NAME}, application)},
      {KXRC_PUT_INHIBITED, kxqm::kQmgrEventQueue, "`KXIA_INHIBIT_EVENT`",
       "a put is refused because puts are inhibited",
       with({KXCA_Q_MGR_NAME, KXCA_Q_NAME}, application)},
      {KXRC_UNKNOWN_OBJECT_NAME, kxqm::kQmgrEventQueue, "`KXIA_LOCAL_EVENT`",
       "an open names an object that does not exist (with the queue manager it was named with, "
       "if any)",
       with(with({KXCA_Q_MGR_NAME, KXCA_Q_NAME}, application), {KXCACF_OBJECT_Q_MGR_NAME})},
      {KXRC_UNKNOWN_ALIAS_BASE_Q, kxqm::kQmgrEventQueue, "`KXIA_LOCAL_EVENT`",
       "an open of an alias queue finds that its base queue does not exist",
       with({KXCA_Q_MGR_NAME, KXCA_Q_NAME, KXCA_BASE_Q_NAME}, application)},
      {KXRC_ALIAS_BASE_Q_TYPE_ERROR, kxqm::kQmgrEventQueue, "`KXIA_LOCAL_EVENT`",
       "an open of an alias queue finds that its base queue is neither a local nor a remote "
       "queue (its type follows)",
       with({KXCA_Q_MGR_NAME, KXCA_Q_NAME, KXCA_BASE_Q_NAME, KXIA_Q_TYPE}, application)},
      {KXRC_UNKNOWN_REMOTE_Q_MGR, kxqm::kQmgrEventQueue, "`KXIA_REMOTE_EVENT`",
       "no transmission queue leads to the queue manager named",
       with({KXCA_Q_MGR_NAME, KXCA_Q_NAME}, application)},
      {KXRC_UNKNOWN_XMIT_Q, kxqm::kQmgrEventQueue, "`KXIA_REMOTE_EVENT`",
       "the transmission queue named, or the default one, does not exist, is not local or is "
       "not for transmission (likewise `KXRC_XMIT_Q_TYPE_ERROR`, `KXRC_XMIT_Q_USAGE_ERROR`, "
       "`KXRC_UNKNOWN_DEF_XMIT_Q`, `KXRC_DEF_XMIT_Q_TYPE_ERROR`, `KXRC_DEF_XMIT_Q_USAGE_ERROR`)",
       with({KXCA_Q_MGR_NAME, KXCA_Q_NAME, KXCA_XMIT_Q_NAME}, application)},
      {KXRC_Q_FULL, kxqm::kPerfmEventQueue, "`KXIA_PERFORMANCE_EVENT`, `KXIA_Q_DEPTH_MAX_EVENT`",
       "a put finds the queue full; then watches for depth low", statistics},
      {KXRC_Q_DEPTH_HIGH, kxqm::kPerfmEventQueue,
       "`KXIA_PERFORMANCE_EVENT`, `KXIA_Q_DEPTH_HIGH_EVENT`",
       "a put brings the depth to the high limit; then watches for depth low and queue full",
       statistics},
      {KXRC_Q_DEPTH_LOW, kxqm::kPerfmEventQueue,
       "`KXIA_PERFORMANCE_EVENT`, `KXIA_Q_DEPTH_LOW_EVENT`",
       "a get brings the depth to the low limit; then watches for depth high and queue full",
       statistics},
      {KXRC_Q_SERVICE_INTERVAL_HIGH, kxqm::kPerfmEventQueue,
       "`KXIA_PERFORMANCE_EVENT`, `KXIA_Q_SERVICE_INTERVAL_EVENT` `KXQSIE_HIGH`",
       "a message has waited on the queue longer than `KXIA_Q_SERVICE_INTERVAL` milliseconds "
       "since it was put (seen by a put or get on the queue, or by any connection waiting in a "
       "get); the setting becomes `KXQSIE_OK`",
       statistics},
      {KXRC_Q_SERVICE_INTERVAL_OK, kxqm::kPerfmEventQueue,
       "`KXIA_PERFORMANCE_EVENT`, `KXIA_Q_SERVICE_INTERVAL_EVENT` `KXQSIE_OK`",
       "a get takes a message that waited no longer than the interval; the setting becomes "
       "`KXQSIE_HIGH`",
       statistics},
      {KXRC_CHANNEL_STARTED,
       kxqm::kChannelEventQueue,
       "the channel events switch (`kxqm alter-qmgr --channel-events`)",
       "a channel starts (on both queue managers)",
       {KXCA_Q_MGR_NAME, KXCACH_CHANNEL_NAME, KXCACH_XMIT_Q_NAME, KXCACH_CONNECTION_NAME}},
      {KXRC_CHANNEL_STOPPED,
       kxqm::kChannelEventQueue,
       "the channel events switch (`kxqm alter-qmgr --channel-events`)",
       "a channel stops (on both queue managers), with why",
       {KXCA_Q_MGR_NAME, KXIACF_REASON_QUALIFIER, KXIACF_ERROR_IDENTIFIER, KXCACH_CHANNEL_NAME,
        KXCACH_XMIT_Q_NAME, KXCACH_CONNECTION_NAME}},
  };
  Table table({"Event", "Reason", "Queue", "Switched on by", "Sent when", "Parameters"});
  for (const Event& e : events) {
    std::vector<std::string> parameters;
    // Uses the lookup of the event decoder's package, so the names on this page match the
    // variables a script finds in the event stem.
    for (KXLONG p : e.parameters) parameters.push_back(code(zolka::parameter_short_name(p)));
    // One number gives two cells: the short name of the event type, and the reason constant found
    // under the prefix KXRC_.
    table.row({code(zolka::event_type_name(e.reason)), named_value({"KXRC_"}, e.reason),
               code(e.queue), e.switched_by, e.when, joined(parameters, ", ")});
  }
  // Continues the section on messages sent that the report text began, which is why its headings
  // are one level lower than those of the other sections.
  return "### Event messages\n\n"
         "Event messages (format `KXFMT_EVENT`, laid out by `ZOLKAEVENT`) are put while the "
         "queue manager's switch for their kind is `KXEVR_ENABLED` (and, for some, the queue's "
         "own); the parameters are listed by the short names `ZOLKAEVENT` gives them. Reporting "
         "an event never changes the outcome of the call that caused it.\n\n" +
         table.text() +
         "\n### Other messages\n\n"
         "Trigger messages (format `KXFMT_TRIGGER`, `ZOLKATM`) go to a triggered queue's "
         "initiation queue as its trigger condition is met, within the unit of work of the put "
         "that met it. Dead letters (format `KXFMT_DEAD_LETTER_HEADER`, `ZOLKAHXT`) go to the "
         "dead-letter queue: messages a channel cannot deliver, trigger messages the initiation "
         "queue refuses, and reports that cannot reach their reply-to queue. Messages for "
         "another queue manager wait on a transmission queue behind a transmission header "
         "(format `KXFMT_XMIT_Q_HEADER`, `ZOLKAHXT`).\n\n";
}

}  // namespace

// The path is relative to the top of the reference, one level above the function pages. Appending
// the sections here is the only place where their order is set.
Page queue_manager_page() {
  std::string text = kIntroduction;
  text += system_queues_section();
  text += limits_section();
  text += attributes_section();
  text += reports_section();
  text += events_section();
  text += reasons_section();
  return {"queue-manager.md", text};
}

}  // namespace zolka_docs
