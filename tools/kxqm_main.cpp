// kxqm_main.cpp: the kxqm command: creates, deletes, alters and shows
// queue managers, defines, alters, clears and removes their queues and
// process definitions, runs channels between queue managers, puts, gets
// and browses messages and watches queue depths.  This file picks the
// command from the table in kxqm_commands.cpp and reads its command line;
// the commands themselves are in the files kxqm_verbs.h names.
//
// Exit status 0 on success; otherwise one line on standard error and
// status 1 (the operation failed) or 2 (the command line was wrong).
#include <iostream>
#include <string>

#include "kxqm_args.h"
#include "kxqm_commands.h"
#include "kxqm_status.h"

#ifndef ZOLKA_VERSION
#define ZOLKA_VERSION "unknown"
#endif

namespace kxqm::tool {

int main(int argc, char** argv) {
  if (argc < 2) return fail("no command given; run 'kxqm --help' for the list", kUsage);
  std::string name = argv[1];
  if (name == "--help" || name == "-h" || (name == "help" && argc == 2)) {
    general_help(std::cout);
    return 0;
  }
  if (name == "--version") {
    std::cout << "kxqm " << ZOLKA_VERSION << "\n";
    return 0;
  }
  if (name == "help") {
    if (argc > 3) return fail("usage: kxqm help [COMMAND]", kUsage);
    const Command* command = find_command(argv[2]);
    if (command == nullptr)
      return fail("unknown command '" + std::string(argv[2]) + "'; run 'kxqm --help' for the list",
                  kUsage);
    command_help(std::cout, *command);
    return 0;
  }
  const Command* command = find_command(name);
  if (command == nullptr)
    return fail("unknown command '" + name + "'; run 'kxqm --help' for the list", kUsage);
  Args args;
  std::string error;
  if (!parse_args(argc, argv, 2, command->options, &args, &error)) return fail(error, kUsage);
  if (args.has("--help")) {
    command_help(std::cout, *command);
    return 0;
  }
  if (args.words.size() < command->min_words || args.words.size() > command->max_words)
    return fail("usage: " + std::string(command->usage), kUsage);
  return command->run(args);
}

}  // namespace kxqm::tool

int main(int argc, char** argv) {
  return kxqm::tool::main(argc, argv);
}
