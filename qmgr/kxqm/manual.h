// manual.h: the manual page kxqm(1) and the bash completion script
// for kxqm, both written from the table of commands (commands.h) by
// kxqm_docgen at build time and installed with the rest.
#pragma once

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "commands.h"

namespace kxqm::tool {

// One option as its help line describes it: "--persistent yes|no  whether ...".
struct OptionHelp {
  std::string name;         // "--persistent"
  std::string placeholder;  // "yes|no", "N", "Q"; "" for a flag
  std::string text;         // the description, continuation lines joined
};

// The options that a help text (a command's help, or a shared block) lists.
std::vector<OptionHelp> option_lines(const std::string& help);

// The manual page, in roff (man macros); version goes in its header.
void write_manual(std::ostream& out, const std::string& version);
// The bash completion script: commands, their options and the values of
// those that take one of a few words, and the names of queue managers,
// queues and process definitions as `kxqm show --names` lists them.
void write_completion(std::ostream& out);

}  // namespace kxqm::tool
