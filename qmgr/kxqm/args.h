// args.h: reading the command line of kxqm: positional words,
// --options with values, and the queue attribute options shared by
// define and alter.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "admin/admin.h"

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

// Splits argv (from argv[first]) into words and options: --name value,
// --name=value, a unique abbreviation of a name, -h for --help, and "--"
// before words that start with a dash; options and words in any order.  A
// word that starts with one dash is a word ("-5").  On a problem returns
// false with a one-line message in *error that says what was wrong (and
// which option was probably meant).
bool parse_args(int argc, char** argv, int first, const OptionSpec& spec, Args* out,
                std::string* error);

// "; did you mean X?" (or "X or Y") for a name that is close to known ones;
// "" when none is.
std::string did_you_mean(const std::string& given, const std::vector<std::string>& known);

// A whole number within [lo, hi] for option; false with a message otherwise.
bool parse_whole_number(const std::string& option, const std::string& text, std::int64_t lo,
                        std::int64_t hi, std::int32_t* out, std::string* error);

// A duration in seconds with at most three decimals ("2", "0.25") within
// [lo_ms, hi_ms] milliseconds, into *ms; false with a message otherwise.
bool parse_seconds(const std::string& option, const std::string& text, std::int64_t lo_ms,
                   std::int64_t hi_ms, std::int64_t* ms, std::string* error);

// The options of define and alter.
const std::vector<std::string>& queue_option_names();
// Turns the queue options present in args into attribute changes.
bool queue_changes(const Args& args, std::vector<QueueIntChange>* ints,
                   std::vector<QueueTextChange>* texts, std::string* error);

// The options of alter-qmgr, applied to *qmgr; *changed tells whether any was given.
const std::vector<std::string>& qmgr_option_names();
bool qmgr_changes(const Args& args, QmgrDefinition* qmgr, bool* changed, std::string* error);

// The options of define-process and alter-process, applied to *process.
const std::vector<std::string>& process_option_names();
bool process_changes(const Args& args, ProcessDefinition* process, bool* changed,
                     std::string* error);

}  // namespace kxqm::tool
