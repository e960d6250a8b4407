// queue_manager_page.cpp: the queue manager behind the package: its
// objects and system queues, its limits, every attribute selector with the
// objects that have it and the values new objects start with (all read from
// the queue manager's own tables and defaults), and the reason codes it
// returns with their meanings.
#include <algorithm>
#include <string>

#include "constant_names.h"
#include "core/constant_table.h"
#include "engine/attributes.h"
#include "engine/defaults.h"
#include "markdown.h"
#include "reference.h"

namespace zolka_docs {

namespace {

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
  const char* use;
};

constexpr SystemQueue kSystemQueues[] = {
    {kxqm::kDeadLetterQueue,
     "messages that cannot be delivered, each behind a dead-letter header (`ZOLKAHXT`)"},
    {kxqm::kDefaultModelQueue, "the model for temporary dynamic queues"},
    {kxqm::kCommandQueue, "the queue manager's command input queue"},
    {kxqm::kQmgrEventQueue, "queue-manager events (`ZOLKAEVENT`)"},
    {kxqm::kPerfmEventQueue, "performance events: queue depth and queue full"},
    {kxqm::kChannelEventQueue, "channel events"},
    {kxqm::kDefaultInitiationQueue, "trigger messages (`ZOLKATM`)"},
};

// Names of the values of an attribute, by the family that holds them.
struct ValueFamily {
  KXLONG selector;
  std::vector<std::string> prefixes;
};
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

std::vector<std::string> value_family(KXLONG selector) {
  for (const ValueFamily& f : kValueFamilies) {
    if (f.selector == selector) return f.prefixes;
  }
  return {};
}

// Attributes whose starting value depends on the moment or the name.
bool varies(KXLONG selector) {
  return selector == KXCA_CREATION_DATE || selector == KXCA_CREATION_TIME;
}

constexpr char kObjectName[] = "EXAMPLE";

std::string shown_int(KXLONG selector, std::optional<KXLONG> value) {
  if (!value) return "";
  return named_value(value_family(selector), *value);
}

std::string shown_text(KXLONG selector, const std::optional<std::string>& value) {
  if (!value) return "";
  if (varies(selector)) return "when created";
  if (*value == kObjectName) return "its name";
  return value->empty() ? "blanks" : code(*value);
}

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

std::string attributes_section() {
  const kxqm::QueueDefinition queue = kxqm::default_local_queue(kObjectName);
  const kxqm::QmgrDefinition qmgr = kxqm::default_qmgr(kObjectName);
  const kxqm::ProcessDefinition process = kxqm::default_process(kObjectName);
  Table table({"Selector", "Value", "Form", "Of", "Set by applications", "New local queue",
               "New queue manager"});
  for (size_t i = 0; i < zolka::kConstantTableSize; ++i) {
    const zolka::ConstantRecord& record = zolka::kConstantTable[i];
    const std::string family = family_of(record.name);
    if (family != "KXIA_" && family != "KXCA_") continue;
    if (is_range_marker(record.name)) continue;
    const kxqm::AttributeInfo* info = kxqm::find_attribute(record.value);
    if (info == nullptr) continue;
    const KXLONG selector = info->selector;
    std::vector<std::string> of;
    if (info->for_queue) of.push_back("queue");
    if (info->for_qmgr) of.push_back("queue manager");
    const bool for_process = info->is_int ? kxqm::process_int(process, selector).has_value()
                                          : kxqm::process_text(process, selector).has_value();
    if (for_process) of.push_back("process");
    const std::string form =
        info->is_int ? "integer" : "characters, " + std::to_string(info->length);
    std::string local = info->is_int ? shown_int(selector, kxqm::queue_int(queue, selector))
                                     : shown_text(selector, kxqm::queue_text(queue, selector));
    std::string manager = info->is_int ? shown_int(selector, kxqm::qmgr_int(qmgr, selector))
                                       : shown_text(selector, kxqm::qmgr_text(qmgr, selector));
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

std::string reasons_section() {
  struct Reason {
    int32_t value;
    std::string name;
    const char* meaning;
  };
  std::vector<Reason> reasons;
  for (const std::string& name : reason_codes_with_meaning()) {
    for (size_t i = 0; i < zolka::kConstantTableSize; ++i) {
      const zolka::ConstantRecord& record = zolka::kConstantTable[i];
      if (record.kind == zolka::kConstantReason && name == record.name) {
        reasons.push_back({record.value, name, reason_meaning(name)});
      }
    }
  }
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

}  // namespace

Page queue_manager_page() {
  std::string text = kIntroduction;
  text += system_queues_section();
  text += limits_section();
  text += attributes_section();
  text += reasons_section();
  return {"queue-manager.md", text};
}

}  // namespace zolka_docs
