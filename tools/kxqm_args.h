// kxqm_args.h: reading the command line of kxqm: positional words,
// --options with values, and the queue attribute options shared by
// define and alter.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "store/definitions.h"

namespace kxqm::tool {

// A parsed command line: positional words and --name value / --flag options.
struct Args {
  std::vector<std::string> words;
  std::map<std::string, std::string> options;  // flags map to ""
  bool has(const std::string& name) const { return options.count(name) != 0; }
};

// What a verb accepts: options that take a value and plain flags.
struct OptionSpec {
  std::vector<std::string> with_value;
  std::vector<std::string> flags;
};

// Splits argv (after the verb) into words and options; on a problem returns
// false with a one-line message in *error.
bool parse_args(int argc, char** argv, int first, const OptionSpec& spec, Args* out,
                std::string* error);

// The options of define and alter.
const std::vector<std::string>& queue_option_names();
// Turns the queue options present in args into attribute changes.
bool queue_changes(const Args& args, std::vector<QueueIntChange>* ints,
                   std::vector<QueueTextChange>* texts, std::string* error);

}  // namespace kxqm::tool
