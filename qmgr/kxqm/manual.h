// manual.h: the manual page kxqm(1) and the bash completion script
// for kxqm, both written from the table of commands (commands.h) and the
// rows of their options (option_row.h) by kxqm_docgen at build time and
// installed with the rest.
#pragma once

#include <ostream>
#include <string>

#include "commands.h"

namespace kxqm::tool {

// The manual page, in roff (man macros); version goes in its header.
void write_manual(std::ostream& out, const std::string& version);
// The bash completion script: commands, their options, the words an
// option's row offers for its value (its choices, or a number's limits),
// files, and the names of queue managers, queues and process definitions
// as `kxqm show --names` lists them.
void write_completion(std::ostream& out);

}  // namespace kxqm::tool
