// option_row.cpp: what an option's row says of its value: the form the
// help shows, the limits in parentheses, the words the completion offers,
// and reading a value by the row (see the header).
#include "option_row.h"

#include <algorithm>
#include <utility>

#include "args.h"
#include "engine/names.h"

namespace kxqm::tool {

namespace {

// Gives option rows their behaviour: makers fill a row's fields, and the other functions read
// them, switching on form to show the value, state its limits, offer completion words and read
// what was given. read_value stores the given text, hands it to the reader for its form and then
// lets the row's own check have the last word. The limits lo and hi change meaning with form:
// values for whole numbers, milliseconds for seconds, lengths for names and text.
std::string joined_choices(const OptionRow& row, const char* between) {
  std::string out;
  for (const Choice& c : row.choices) {
    if (!out.empty()) out += between;
    out += c.word;
  }
  return out;
}

// "'a', 'b' or 'c'"; with or_number, "'a', 'b' or a number from LO to HI".
std::string choice_list(const OptionRow& row, bool or_number) {
  std::vector<std::string> items;
  for (const Choice& c : row.choices) items.push_back("'" + std::string(c.word) + "'");
  if (or_number)
    items.push_back("a number from " + std::to_string(row.lo) + " to " + std::to_string(row.hi));
  std::string list;
  for (std::size_t i = 0; i < items.size(); ++i)
    list += (i == 0 ? "" : i + 1 == items.size() ? " or " : ", ") + items[i];
  return list;
}

bool read_choice(const OptionRow& row, const std::string& given, OptionValue* value,
                 std::string* error) {
  // Words are tried before numbers, by exact match including case, so a word that looks like a
  // number yields its choice's value.
  for (const Choice& c : row.choices) {
    if (given == c.word) {
      value->number = c.value;
      return true;
    }
  }
  const bool or_number = row.form == ValueForm::kChoiceOrNumber;
  std::int32_t n = 0;
  // Whatever message the number parser leaves is replaced below by one that lists the words as
  // well as the range.
  if (or_number && parse_whole_number(row.name, given, row.lo, row.hi, &n, error)) {
    value->number = n;
    return true;
  }
  *error =
      row.name + std::string(" needs ") + choice_list(row, or_number) + ", not '" + given + "'";
  return false;
}

bool read_name(const OptionRow& row, const std::string& given, std::string* error) {
  // lo matters here only as zero or not; hi is a cap on top of what valid_object_name demands.
  if (given.empty() && row.lo == 0) return true;  // clears the name
  if (valid_object_name(given) && given.size() <= static_cast<std::size_t>(row.hi)) return true;
  *error = row.name + std::string(" needs a name of 1 to ") + std::to_string(row.hi) +
           " characters from A-Z a-z 0-9 . _ / %, not '" + given + "'";
  return false;
}

bool read_text(const OptionRow& row, const std::string& given, std::string* error) {
  if (given.size() > static_cast<std::size_t>(row.hi)) {
    *error = row.name + std::string(" takes at most ") + std::to_string(row.hi) + " characters";
    return false;
  }
  // The cast matters where char is signed: bytes from 0x80 up would be negative there and be
  // refused as control characters, and with them all non-ASCII UTF-8 text.
  if (std::any_of(given.begin(), given.end(),
                  [](char c) { return static_cast<unsigned char>(c) < 0x20; })) {
    *error = row.name + std::string(" cannot hold control characters");
    return false;
  }
  return true;
}

}  // namespace

std::string value_form(const OptionRow& row) {
  switch (row.form) {
    case ValueForm::kFlag:
      return "";
    case ValueForm::kChoice:
      return joined_choices(row, "|");
    case ValueForm::kChoiceOrNumber:
      return joined_choices(row, "|") +
             (*row.placeholder ? "|" + std::string(row.placeholder) : "");
    default:
      return row.placeholder;
  }
}

std::string limits_note(const OptionRow& row) {
  std::string limits;
  switch (row.form) {
    case ValueForm::kNumber:
      limits = std::to_string(row.lo) + "-" + std::to_string(row.hi);
      break;
    case ValueForm::kSeconds:
      limits = decimal_seconds(row.lo) + "-" + decimal_seconds(row.hi);
      break;
    case ValueForm::kChoiceOrNumber:
      // The placeholder ties the range to the number and not to the words: with N, 0 and 99 the
      // note reads "N: 0-99".
      limits = (*row.placeholder ? row.placeholder + std::string(": ") : "") +
               std::to_string(row.lo) + "-" + std::to_string(row.hi);
      break;
    case ValueForm::kText:
      limits = "at most " + std::to_string(row.hi) + " characters";
      break;
    default:
      break;
  }
  if (*row.default_note) limits += (limits.empty() ? "" : ", ") + std::string(row.default_note);
  return limits;
}

// The note follows the whole help text, so with several help lines the parentheses land on the
// last one.
std::string described(const OptionRow& row) {
  const std::string note = limits_note(row);
  return row.help + (note.empty() ? "" : " (" + note + ")");
}

std::vector<std::string> value_words(const OptionRow& row) {
  std::vector<std::string> words;
  switch (row.form) {
    case ValueForm::kChoice:
    case ValueForm::kChoiceOrNumber:
      for (const Choice& c : row.choices) words.push_back(c.word);
      break;
    case ValueForm::kNumber:
      // A difference below 10 means at most ten values: 0 to 9 lists all ten, while 0 to 10 offers
      // just 0 and 10.
      if (row.hi - row.lo < 10) {
        for (std::int64_t n = row.lo; n <= row.hi; ++n) words.push_back(std::to_string(n));
      } else {
        words = {std::to_string(row.lo), std::to_string(row.hi)};
      }
      break;
    case ValueForm::kSeconds:
      words = {decimal_seconds(row.lo), decimal_seconds(row.hi)};
      break;
    default:
      break;
  }
  return words;
}

bool read_value(const OptionRow& row, const std::string& given, OptionValue* value,
                std::string* error) {
  // Both fields are set before the form is looked at, so a value reused from an earlier option
  // keeps nothing old, and forms without a number leave 0 for the check to replace.
  value->text = given;
  value->number = 0;
  // A form without a case below would be accepted as given, so a new ValueForm needs one here.
  bool ok = true;
  switch (row.form) {
    case ValueForm::kFlag:
    case ValueForm::kAny:
      break;
    case ValueForm::kNumber: {
      std::int32_t n = 0;
      ok = parse_whole_number(row.name, given, row.lo, row.hi, &n, error);
      // This is stored even when parsing failed; callers must go by the result, not by the
      // contents of value.
      value->number = n;
      break;
    }
    case ValueForm::kSeconds:
      ok = parse_seconds(row.name, given, row.lo, row.hi, &value->number, error);
      break;
    case ValueForm::kChoice:
    case ValueForm::kChoiceOrNumber:
      ok = read_choice(row, given, value, error);
      break;
    case ValueForm::kName:
      ok = read_name(row, given, error);
      break;
    case ValueForm::kText:
      ok = read_text(row, given, error);
      break;
  }
  // The check runs only on a value its form accepted, so for a number it can rely on lo and hi,
  // and it may still change value->number.
  return ok && (row.check == nullptr || row.check(row, value, error));
}

// The result points at the caller's own row, not a copy, and the first match wins if a name occurs
// twice.
const OptionRow* find_row(std::span<const OptionRow* const> rows, const std::string& name) {
  for (const OptionRow* row : rows)
    if (name == row->name) return row;
  return nullptr;
}

// The row keeps the pointers, not copies of the text, so name and help must outlive it, as string
// literals do; the same holds for the other makers.
OptionRow flag_row(const char* name, const char* help) {
  return {.name = name, .help = help};
}

OptionRow number_row(const char* name, const char* placeholder, std::int64_t lo, std::int64_t hi,
                     const char* help, const char* default_note) {
  return {.name = name,
          .form = ValueForm::kNumber,
          .placeholder = placeholder,
          .lo = lo,
          .hi = hi,
          .help = help,
          .default_note = default_note};
}

OptionRow seconds_row(const char* name, std::int64_t lo_ms, std::int64_t hi_ms, const char* help,
                      const char* default_note) {
  // Borrows the number row's layout and then changes the form, which makes the same limits count
  // as milliseconds: 500 and 60000 stand for half a second and a minute.
  OptionRow row = number_row(name, "SECONDS", lo_ms, hi_ms, help, default_note);
  row.form = ValueForm::kSeconds;
  return row;
}

OptionRow choice_row(const char* name, std::vector<Choice> choices, const char* help,
                     const char* default_note) {
  return {.name = name,
          .form = ValueForm::kChoice,
          .choices = std::move(choices),
          .help = help,
          .default_note = default_note};
}

OptionRow name_row(const char* name, const char* placeholder, std::int64_t shortest,
                   std::int64_t longest, Completes completes, const char* help) {
  // The shortest and longest lengths travel in lo and hi, so a shortest of 0 is what lets ''
  // through in read_name.
  OptionRow row = number_row(name, placeholder, shortest, longest, help);
  row.form = ValueForm::kName;
  row.completes = completes;
  return row;
}

OptionRow text_row(const char* name, std::int64_t longest, const char* help) {
  OptionRow row = number_row(name, "TEXT", 0, longest, help);
  row.form = ValueForm::kText;
  return row;
}

// Limits stay 0 and are not shown for this form, so any limit must be enforced by check and told
// in help or default_note; with a null check every text is accepted.
OptionRow checked_row(const char* name, const char* placeholder, ValueCheck check, const char* help,
                      const char* default_note) {
  return {.name = name,
          .form = ValueForm::kAny,
          .placeholder = placeholder,
          .help = help,
          .default_note = default_note,
          .check = check};
}

const OptionRow& help_option() {
  // A static row is built once, on the first call, so the reference stays valid and each caller
  // gets the same address.
  static const OptionRow row{.name = "--help"};
  return row;
}

}  // namespace kxqm::tool
