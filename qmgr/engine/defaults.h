// defaults.h: what a new queue manager and a new queue start with, and the
// names of the system objects every queue manager has.
#pragma once

#include <string>
#include <string_view>

#include "kxic.h"
#include "store/definitions.h"

namespace kxqm {

inline constexpr std::string_view kDeadLetterQueue = "KX.DEAD.LETTER.QUEUE";
inline constexpr std::string_view kDefaultModelQueue = "KX.DEFAULT.MODEL.QUEUE";
inline constexpr std::string_view kCommandQueue = "KX.ADMIN.COMMAND.QUEUE";
inline constexpr std::string_view kQmgrEventQueue = "KX.QMGR.EVENT";
inline constexpr std::string_view kPerfmEventQueue = "KX.PERFM.EVENT";
inline constexpr std::string_view kChannelEventQueue = "KX.CHANNEL.EVENT";
inline constexpr std::string_view kDefaultInitiationQueue = "KX.DEFAULT.INITIATION.QUEUE";

inline constexpr KXLONG kMaxPriority = 9;
inline constexpr KXLONG kCommandLevel = KXCMDL_LEVEL_221;
inline constexpr KXLONG kPlatform = KXPL_POSIX;
// Largest message any queue of a queue manager may be given.
inline constexpr KXLONG kMaxMsgLengthLimit = 100 * 1024 * 1024;
inline constexpr KXLONG kMaxDepthLimit = 999999999;
// Longest queue service interval, in milliseconds.
inline constexpr KXLONG kMaxServiceInterval = 999999999;

// Creation date ("YYYY-MM-DD") and time ("HH.MM.SS") of now, local time.
void creation_stamp(std::string* date, std::string* time);

QmgrDefinition default_qmgr(std::string_view name);
QueueDefinition default_local_queue(std::string_view name);
QueueDefinition default_model_queue(std::string_view name);
// An alias queue for base; a remote queue definition for queue on qmgr.
QueueDefinition default_alias_queue(std::string_view name, std::string_view base);
QueueDefinition default_remote_queue(std::string_view name, std::string_view queue,
                                     std::string_view qmgr);
// A new process definition.
ProcessDefinition default_process(std::string_view name);

}  // namespace kxqm
