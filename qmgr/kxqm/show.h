// show.h: what `kxqm show` prints, as aligned tables for people or
// JSON for scripts.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "admin/admin.h"
#include "monitor.h"

namespace kxqm::tool {

void show_qmgr_list(std::ostream& out, const std::vector<std::string>& names,
                    const std::string& default_name, bool json);
// store says where the queue manager keeps its queues (admin::describe_store).
void show_qmgr(std::ostream& out, const QmgrDefinition& qmgr, bool is_default,
               const std::string& store, const std::vector<QueueDefinition>& queues,
               const std::vector<ProcessDefinition>& processes, std::size_t connections, bool json);
void show_process(std::ostream& out, const ProcessDefinition& process, bool json);
void show_process_list(std::ostream& out, const std::vector<ProcessDefinition>& processes,
                       bool json);
// activity, for a local queue, adds its put and got counts since the last
// reset, rates and the age of its oldest message; null leaves them out.
void show_queue(std::ostream& out, const QueueDefinition& queue, const Activity* activity,
                bool json);
// The connections registered on a queue manager: who is using it.
void show_connections(std::ostream& out, const std::vector<ConnectionInfo>& connections, bool json);

}  // namespace kxqm::tool
