// commands.h: the table of kxqm's commands and the help written from
// it.  kxqm picks the command to run from this table; the general help,
// `kxqm COMMAND --help`, the manual page kxqm(1) and the bash completion
// are all written from it (manual.h), so none can say what kxqm does not.
#pragma once

#include <cstddef>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "args.h"

namespace kxqm::tool {

constexpr std::size_t kAnyNumberOfWords = static_cast<std::size_t>(-1);

struct Command {
  const char* section;  // the heading it is listed under in kxqm --help
  const char* name;
  const char* usage;   // "kxqm NAME WORDS [options]"
  const char* help;    // what it does; its option lines follow, from options
  OptionRows options;  // besides --help, which every command takes
  std::size_t min_words;
  std::size_t max_words;
  std::function<int(const Args&)> run;
};

// Every command, in the order kxqm --help lists them.
const std::vector<Command>& commands();
// The command called name; nullptr when there is none.
const Command* find_command(std::string_view name);

// "Queue managers live under ... (set KXQM_HOME to move them)."
std::string home_note();
// kxqm --help: every command's usage line under its section.
void general_help(std::ostream& out);
// kxqm COMMAND --help: the usage line, the help and the option lines.
void command_help(std::ostream& out, const Command& command);
// The words a command's usage line names before its options, brackets
// and "..." removed: {"QM", "QUEUE", "TEXT"} for put.
std::vector<std::string> usage_words(const Command& command);

}  // namespace kxqm::tool
