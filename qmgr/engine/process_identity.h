// process_identity.h: who is calling: the process (to tell later whether
// it still runs), the program and the user.
#pragma once

#include <string>

#include "store/store.h"

namespace kxqm {

// The calling process.
const ProcessIdentity& current_process();
// False only when the process is known to be gone: a process of this
// machine from another boot, with no such pid, or with a pid now used by a
// process started at another time.  Processes of other machines count as
// running.
bool process_alive(const ProcessIdentity& p);
// Name of the running program (its file name), for PutApplName.
const std::string& program_name();
// Login name of the effective user, for UserIdentifier.
const std::string& user_name();

}  // namespace kxqm
