// attribute_options.h: the rows of the options that set attributes of
// definitions: a queue's (define and alter), the queue manager's
// (alter-qmgr) and a process definition's (define-process and
// alter-process); each row names the attribute it sets (OptionRow::sets).
// Turning the values read by the rows into changes is here too.
#pragma once

#include <vector>

#include "args.h"

namespace kxqm::tool {

// "--description TEXT", which queues, queue managers (create too) and
// process definitions share.
extern const OptionRow kDescriptionOption;

// The options of define and alter, in the order their help lists them.
const OptionRows& queue_options();
// The options of alter-qmgr.
const OptionRows& qmgr_options();
// The options of define-process and alter-process.
const OptionRows& process_options();

// The queue options in args (their values read by read_values) as
// attribute changes.
void queue_changes(const Args& args, std::vector<QueueIntChange>* ints,
                   std::vector<QueueTextChange>* texts);
// The queue manager options in args, applied to *qmgr; whether there was any.
bool qmgr_changes(const Args& args, QmgrDefinition* qmgr);
// The process options in args, applied to *process; whether there was any.
bool process_changes(const Args& args, ProcessDefinition* process);

}  // namespace kxqm::tool
