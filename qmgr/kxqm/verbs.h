// verbs.h: the kxqm commands, one function each, taking the parsed
// command line and returning the exit status.  The table of commands, with
// their usage, help and options, is in commands.cpp.
#pragma once

#include "args.h"

namespace kxqm::tool {

// Queue managers, queues, process definitions, channels: admin_verbs.cpp.
int run_create(const Args& args);
int run_attach(const Args& args);
int run_detach(const Args& args);
int run_delete(const Args& args);
int run_default(const Args& args);
int run_define(const Args& args);
int run_alter(const Args& args);
int run_alter_qmgr(const Args& args);
int run_define_process(const Args& args);
int run_alter_process(const Args& args);
int run_remove_process(const Args& args);
int run_show_process(const Args& args);
int run_channel(const Args& args);
int run_clear(const Args& args);
int run_remove(const Args& args);
int run_show(const Args& args);

// Messages: put.cpp, get.cpp (get and browse), watch.cpp.
int run_put(const Args& args);
int run_get(const Args& args);
int run_browse(const Args& args);
int run_watch(const Args& args);

}  // namespace kxqm::tool
