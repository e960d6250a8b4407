// stop_signals.h: Ctrl-C (SIGINT) and SIGTERM for the commands that
// run until they are told to stop (watch, get --wait, channel).  The
// signal is noted rather than fatal, so that the command ends its work
// cleanly: a wait inside the queue manager's library ends at once
// (KXRC_CONNECTION_STOPPING) and the command reports how far it came.
#pragma once

#include <cstdint>
#include <string>

namespace kxqm::tool {

// From now on SIGINT and SIGTERM are noted instead of ending kxqm.
void catch_stop_signals();
// The stop signal that came, or 0.
int stop_signal();
// "SIGINT" or "SIGTERM".
std::string stop_signal_name();
// The exit status of a command ended by the signal: 128 and its number.
int stopped_status();
// Sleeps for ms, waking early when a stop signal came; true when one did.
bool sleep_unless_stopped(std::int64_t ms);

}  // namespace kxqm::tool
