// option_row.h: one row per option of a kxqm command: its name, the form
// of its value (a number within limits, seconds, one of some words, a
// name, text), its help, and what reads its value.  Every command's parser,
// its help lines, its part of the manual page and of the bash completion
// are made from its rows (commands.cpp lists them), so none of them can
// know an option that the others do not.  Options that several commands
// take in the same sense are one row they share.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "admin/admin.h"

namespace kxqm::tool {

enum class ValueForm {
  kFlag,            // takes no value
  kNumber,          // a whole number from lo to hi
  kSeconds,         // seconds with up to three decimals, lo to hi milliseconds
  kChoice,          // one of the choices
  kChoiceOrNumber,  // one of the choices, or a whole number from lo to hi
  kName,            // an object's name of lo (0: '' clears it) to hi characters
  kText,            // text of at most hi characters, no control characters
  kAny,             // any text; the row's check, if it has one, judges it
};

// What the bash completion offers as an option's value, besides choices
// and limits, which it takes from the row.
enum class Completes { kNothing, kQueue, kQmgr, kProcess, kFile };

// A word an option takes, and the value it stands for.
struct Choice {
  const char* word;
  std::int32_t value;
};

// An option's value as its row read it.
struct OptionValue {
  std::int64_t number = 0;  // a number, milliseconds, or the value of a choice
  std::string text;         // as given
};

struct OptionRow;

// A row's own check of a value its form has taken (or, for kAny, of any
// value): false with a one-line message in *error.  It may set
// value->number.
using ValueCheck = bool (*)(const OptionRow& row, OptionValue* value, std::string* error);

// The attribute of a definition that an option sets, for each kind of
// definition it applies to (define, alter, alter-qmgr, the process commands).
struct Sets {
  std::variant<std::monostate, QueueInt, QueueText> queue = {};
  std::variant<std::monostate, QmgrInt, QmgrText> qmgr = {};
  std::variant<std::monostate, std::int32_t ProcessDefinition::*, std::string ProcessDefinition::*>
      process = {};
};

struct OptionRow {
  const char* name;  // "--max-depth"
  ValueForm form = ValueForm::kFlag;
  // What the help calls the value: "N", "Q", "TEXT".  Choices show as
  // their words instead ("yes|no"), followed for kChoiceOrNumber by this
  // when it is not empty ("posix|script|N").
  const char* placeholder = "";
  std::vector<Choice> choices = {};  // in the order the help lists them
  std::int64_t lo = 0;
  std::int64_t hi = 0;
  // What it does; '\n' where a line of the help ends.  The limits and the
  // default follow it in parentheses.
  const char* help = "";
  const char* default_note = "";  // "default 5000", "default: the queue's"
  Completes completes = Completes::kNothing;
  ValueCheck check = nullptr;
  Sets sets = {};
};

// Makers of the usual kinds of rows, for the tables of them.
OptionRow flag_row(const char* name, const char* help);
OptionRow number_row(const char* name, const char* placeholder, std::int64_t lo, std::int64_t hi,
                     const char* help, const char* default_note = "");
// A duration given as SECONDS, kept in milliseconds from lo_ms to hi_ms.
OptionRow seconds_row(const char* name, std::int64_t lo_ms, std::int64_t hi_ms, const char* help,
                      const char* default_note = "");
OptionRow choice_row(const char* name, std::vector<Choice> choices, const char* help,
                     const char* default_note = "");
// An object's name of shortest (0: '' clears it) to longest characters.
OptionRow name_row(const char* name, const char* placeholder, std::int64_t shortest,
                   std::int64_t longest, Completes completes, const char* help);
OptionRow text_row(const char* name, std::int64_t longest, const char* help);
// A value of kAny that check judges.
OptionRow checked_row(const char* name, const char* placeholder, ValueCheck check, const char* help,
                      const char* default_note = "");

// The rows of a command, in the order its help lists them.
using OptionRows = std::vector<const OptionRow*>;

// The value as the help shows it: "N", "yes|no", "posix|script|N"; "" for a flag.
std::string value_form(const OptionRow& row);
// The limits and the default, as the parentheses after the help show them:
// "0-999999999, default 5000", "at most 64 characters"; "" when neither.
std::string limits_note(const OptionRow& row);
// The help with limits_note in parentheses after it, lines ended by '\n'.
std::string described(const OptionRow& row);
// The words the completion offers for the value: the choices, or for a
// number its limits (every value when there are ten or fewer); none else.
std::vector<std::string> value_words(const OptionRow& row);

// Reads given as row's value, by its form and then its check; false with a
// one-line message in *error that names the option.
bool read_value(const OptionRow& row, const std::string& given, OptionValue* value,
                std::string* error);

// --help, which every command takes besides its rows (-h too); the general
// help and the manual page say so once, not under each command.
const OptionRow& help_option();

// The row of rows called name; nullptr when there is none.
const OptionRow* find_row(std::span<const OptionRow* const> rows, const std::string& name);

}  // namespace kxqm::tool
