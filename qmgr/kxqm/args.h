// args.h: reading the command line of kxqm: positional words and
// --options with values, then the values by the options' rows
// (option_row.h).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "option_row.h"

namespace kxqm::tool {

// A parsed command line: positional words and --name value / --flag options.
struct Args {
  std::vector<std::string> words;
  std::map<std::string, std::string> options;  // flags map to ""
  std::map<std::string, OptionValue> values;   // the options' values as read_values read them
  bool has(const std::string& name) const { return options.count(name) != 0; }
  // The number read for option name (see OptionValue), or fallback when it
  // was not given.
  std::int64_t number(const std::string& name, std::int64_t fallback) const {
    auto it = values.find(name);
    return it == values.end() ? fallback : it->second.number;
  }
  // The text given for option name; "" when it was not given.
  std::string text(const std::string& name) const {
    auto it = options.find(name);
    return it == options.end() ? "" : it->second;
  }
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

// Milliseconds as seconds with the decimals they need: "2", "0.25".
std::string decimal_seconds(std::int64_t ms);

// The parser's view of rows: which take a value and which do not, with
// --help, which every command takes.
OptionSpec spec_of(const OptionRows& rows);

// Reads the value of every option in args->options by its row among rows
// into args->values; false with a one-line message in *error at the first
// that its row refuses.
bool read_values(const OptionRows& rows, Args* args, std::string* error);

}  // namespace kxqm::tool
