// command_options.h: the rows of the options that commands take for their
// own work rather than as attributes (attribute_options.h has those):
// where a queue manager lives, what show lists, how put makes its
// messages, how get, browse, watch and channel go about theirs.  A row
// that several commands share means the same for each of them.
#pragma once

#include "option_row.h"

namespace kxqm::tool {

// Shared by several commands.
extern const OptionRow kDefaultOption;  // --default: create, attach
extern const OptionRow kShowJson;       // --json: show, show-process
extern const OptionRow kHexOption;      // --hex: get, browse

// Queue managers: create, attach, delete, show, show-process.
extern const OptionRow kCreateUrl;
extern const OptionRow kCreateSchema;
extern const OptionRow kAttachUrl;
extern const OptionRow kAttachSchema;
extern const OptionRow kForce;
extern const OptionRow kConnections;
extern const OptionRow kShowNames;
extern const OptionRow kShowProcessNames;

// Queues: define, remove.
extern const OptionRow kQueueType;
extern const OptionRow kModel;
extern const OptionRow kPurge;

// put.
extern const OptionRow kPutFile;
extern const OptionRow kPutPriority;
extern const OptionRow kPutPersistent;
extern const OptionRow kCorrelId;
extern const OptionRow kFormat;
extern const OptionRow kReplyTo;
extern const OptionRow kReplyToQmgr;
extern const OptionRow kMsgType;
extern const OptionRow kExpiry;
extern const OptionRow kReport;

// get, browse, watch.
extern const OptionRow kGetCount;
extern const OptionRow kGetAll;
extern const OptionRow kGetWait;
extern const OptionRow kGetJson;
extern const OptionRow kBrowseCount;
extern const OptionRow kBrowseJson;
extern const OptionRow kInterval;
extern const OptionRow kWatchCount;
extern const OptionRow kQueuePatterns;
extern const OptionRow kWatchJson;

// channel.
extern const OptionRow kChannelName;
extern const OptionRow kBatch;
extern const OptionRow kChannelWait;
extern const OptionRow kContinuous;
extern const OptionRow kRetry;

}  // namespace kxqm::tool
