// main.cpp: the kxqm command: creates, deletes, alters and shows
// queue managers, defines, alters, clears and removes their queues and
// process definitions, runs channels between queue managers, puts, gets
// and browses messages and watches queue depths.  This file picks the
// command from the table in commands.cpp and reads its command line by
// the rows of its options; the commands themselves are in the files
// verbs.h names.
//
// Exit status 0 on success; otherwise one line on standard error and
// status 1 (the operation failed) or 2 (the command line was wrong).
#include <iostream>
#include <string>
#include <vector>

#include "args.h"
#include "commands.h"
#include "engine/names.h"
#include "status.h"

#ifndef ZOLKA_VERSION
#define ZOLKA_VERSION "unknown"
#endif

namespace kxqm::tool {

namespace {

std::vector<std::string> command_names() {
  std::vector<std::string> names;
  for (const auto& c : commands()) names.push_back(c.name);
  return names;
}

int unknown_command(const std::string& name) {
  return fail("unknown command '" + name + "'; run 'kxqm --help' for the list" +
                  did_you_mean(name, command_names()),
              kUsage);
}

// What a usage line calls each word, as a reader would: "queue manager".
std::string word_kind(const std::string& word) {
  if (word == "QM" || word == "TOQM") return "queue manager";
  if (word == "QUEUE" || word == "XMITQ") return "queue";
  if (word == "PROCESS") return "process";
  return "";
}

// A word with one dash where a name or nothing belongs: an option misspelt.
std::string single_dash(const Command& command, const std::string& word) {
  const OptionSpec spec = spec_of(command.options);
  std::vector<std::string> all = spec.with_value;
  all.insert(all.end(), spec.flags.begin(), spec.flags.end());
  return "unknown option " + word + did_you_mean("-" + word, all);
}

// The words must be as many as the usage line names, and the names among
// them must be names; otherwise a line that says what was wrong.
bool check_words(const Command& command, const Args& args, std::string* error) {
  const std::vector<std::string> named = usage_words(command);
  const std::string usage = " (usage: " + std::string(command.usage) + ")";
  if (args.words.size() < command.min_words) {
    std::string missing;
    for (std::size_t i = args.words.size(); i < command.min_words && i < named.size(); ++i) {
      if (!missing.empty()) missing += ' ';
      missing += named[i];
    }
    *error = command.name + std::string(" needs ") + missing + usage;
    return false;
  }
  if (args.words.size() > command.max_words) {
    const std::string& extra = args.words[command.max_words];
    *error = "unexpected '" + extra + "'" + usage;
    if (extra.size() > 1 && extra[0] == '-') *error = single_dash(command, extra) + usage;
    return false;
  }
  for (std::size_t i = 0; i < args.words.size() && i < named.size(); ++i) {
    const std::string kind = word_kind(named[i]);
    if (!kind.empty() && args.words[i].size() > 1 && args.words[i][0] == '-') {
      *error = single_dash(command, args.words[i]);
      return false;
    }
    if (!kind.empty() && !valid_object_name(args.words[i])) {
      *error = "invalid " + kind + " name '" + args.words[i] +
               "'; use 1 to 48 characters from A-Z a-z 0-9 . _ / %";
      return false;
    }
  }
  return true;
}

}  // namespace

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
    if (command == nullptr) return unknown_command(argv[2]);
    command_help(std::cout, *command);
    return 0;
  }
  if (name.starts_with("-"))
    return fail("unknown option " + name + did_you_mean(name, {"--help", "--version"}) +
                    "; options follow the command: kxqm COMMAND [options]",
                kUsage);
  const Command* command = find_command(name);
  if (command == nullptr) return unknown_command(name);
  Args args;
  std::string error;
  if (!parse_args(argc, argv, 2, spec_of(command->options), &args, &error))
    return fail(error + "; see 'kxqm " + name + " --help'", kUsage);
  if (args.has(help_option().name)) {
    command_help(std::cout, *command);
    return 0;
  }
  if (!check_words(*command, args, &error)) return fail(error, kUsage);
  // Every option's value is read by its row before the command runs.
  if (!read_values(command->options, &args, &error)) return fail(error, kUsage);
  return command->run(args);
}

}  // namespace kxqm::tool

int main(int argc, char** argv) {
  return kxqm::tool::main(argc, argv);
}
