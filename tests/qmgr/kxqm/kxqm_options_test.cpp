// kxqm_options_test.cpp: the rows of kxqm's options against everything made
// from them.  For every command, the options its parser takes are found by
// offering it every option name that any row, help text, the manual page or
// the completion names; its help lines, its part of the manual page and
// what the real bash completion offers must be exactly those, with the value
// forms, choices and limits of their rows.  An option handled beside the
// rows, or a line written by hand, shows up as a difference.  Then the
// alignment of help lines and the reading of values, by small rows of
// their own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "kxqm/commands.h"
#include "kxqm/manual.h"
#include "kxqm/option_lines.h"

namespace kxqm::tool {
namespace {

using Names = std::set<std::string>;

// Every "--name" in text.
Names option_names_in(const std::string& text) {
  Names names;
  static const std::regex option("--[a-z][a-z-]*[a-z]");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), option);
       it != std::sregex_iterator(); ++it)
    names.insert(it->str());
  return names;
}

std::string help_of(const Command& c) {
  std::ostringstream out;
  command_help(out, c);
  return out.str();
}

// The manual page with roff's \- as plain hyphens.
std::string plain_manual() {
  std::ostringstream out;
  write_manual(out, "0");
  return std::regex_replace(out.str(), std::regex(R"(\\-)"), "-");
}

// The part of the manual page under the command's own heading.
std::string manual_section(const std::string& manual, const Command& c) {
  const std::string heading = ".SS \"" + std::string(c.name) + "\"\n";
  const std::size_t start = manual.find(heading);
  if (start == std::string::npos) return "";
  const std::size_t end = manual.find("\n.S", start + heading.size());
  return manual.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// What the command's parser takes, of names: exactly that name, with a
// value after it that a flag leaves as a word.
Names accepted_by(const Command& c, const Names& names) {
  Names accepted;
  const OptionSpec spec = spec_of(c.options);
  for (const std::string& name : names) {
    std::vector<std::string> words = {"kxqm", c.name, name, "x"};
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    Args args;
    std::string error;
    if (parse_args(static_cast<int>(argv.size()), argv.data(), 2, spec, &args, &error) &&
        args.options.count(name) != 0)
      accepted.insert(name);
  }
  return accepted;
}

// Runs the bash completion script on each command line of lines (the words
// as bash splits them, the word being completed last) and returns, for
// each, the words it offers, sorted.
std::vector<Names> complete(const std::vector<std::vector<std::string>>& lines) {
  char dir[] = "/tmp/kxqm-options-XXXXXX";
  if (mkdtemp(dir) == nullptr) return {};
  const std::string script = std::string(dir) + "/completion";
  const std::string driver = std::string(dir) + "/driver";
  {
    std::ofstream out(script);
    write_completion(out);
  }
  {
    std::ofstream out(driver);
    out << ". '" << script << "'\n"
        << "line() { COMP_WORDS=(\"$@\"); COMP_CWORD=$(($# - 1)); COMPREPLY=(); _kxqm;"
           " printf '%s ' \"${COMPREPLY[@]}\"; echo; }\n";
    for (const auto& words : lines) {
      out << "line";
      for (const auto& w : words) out << " '" << w << "'";
      out << "\n";
    }
  }
  std::vector<Names> offered;
  FILE* bash = popen(("bash '" + driver + "'").c_str(), "r");
  if (bash == nullptr) return {};
  std::string text;
  char chunk[4096];
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, bash)) > 0;) text.append(chunk, n);
  pclose(bash);
  std::remove(script.c_str());
  std::remove(driver.c_str());
  rmdir(dir);
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    Names one;
    for (std::string w; words >> w;) one.insert(w);
    offered.push_back(one);
  }
  return offered;
}

// What a number's row is expected to show and offer as its limits.
std::string limits_text(const OptionRow& row) {
  return std::to_string(row.lo) + "-" + std::to_string(row.hi);
}

TEST(KxqmOptionRows, HelpManualAndCompletionListExactlyWhatEachParserTakes) {
  const std::string manual = plain_manual();
  std::ostringstream completion, general;
  write_completion(completion);
  general_help(general);

  // Every name an option could go by, wherever it is named.
  Names universe = option_names_in(manual + completion.str() + general.str());
  for (const Command& c : commands()) {
    universe.merge(option_names_in(help_of(c)));
    for (const OptionRow* row : c.options) universe.insert(row->name);
  }

  std::vector<std::vector<std::string>> lines;  // asked of the completion, in order
  struct Asked {
    const Command* command;
    const OptionRow* row;  // nullptr: the command's options
  };
  std::vector<Asked> asked;
  for (const Command& c : commands()) {
    const Names accepted = accepted_by(c, universe);
    EXPECT_EQ(accepted.count(help_option().name), 1u) << c.name;
    Names own = accepted;
    own.erase(help_option().name);

    // The help: its option lines, each with its row's form, are the
    // options taken, and no option it mentions is one the command refuses.
    const std::string help = help_of(c);
    Names listed;
    std::istringstream help_lines(help);
    for (std::string line; std::getline(help_lines, line);)
      if (line.starts_with("  --")) listed.insert(line.substr(2, line.find(' ', 2) - 2));
    EXPECT_EQ(listed, own) << c.name << ":\n" << help;
    for (const std::string& mentioned : option_names_in(help))
      EXPECT_EQ(accepted.count(mentioned), 1u) << c.name << " mentions " << mentioned;

    // The manual page: an entry per option taken, nothing else.
    const std::string section = manual_section(manual, c);
    ASSERT_FALSE(section.empty()) << c.name;
    Names entries;
    static const std::regex entry(R"(\.TP\n\\fB(--[a-z-]+)\\fR)");
    for (auto it = std::sregex_iterator(section.begin(), section.end(), entry);
         it != std::sregex_iterator(); ++it)
      entries.insert((*it)[1].str());
    EXPECT_EQ(entries, own) << c.name << ":\n" << section;

    for (const OptionRow* row : c.options) {
      const std::string form = value_form(*row);
      const std::string head = "  " + std::string(row->name) + (form.empty() ? "" : " " + form);
      EXPECT_NE(help.find("\n" + head + " "), std::string::npos) << c.name << ": " << head;
      const std::string man_head = ".TP\n\\fB" + std::string(row->name) + "\\fR" +
                                   (form.empty() ? "" : " \\fI" + form + "\\fR") + "\n";
      EXPECT_NE(section.find(man_head), std::string::npos) << c.name << ": " << man_head;
      if (row->form == ValueForm::kNumber) {
        EXPECT_NE(help.find("(" + limits_text(*row)), std::string::npos) << c.name << row->name;
        EXPECT_NE(section.find("(" + limits_text(*row)), std::string::npos) << c.name << row->name;
      }
      if (row->form != ValueForm::kFlag) {
        lines.push_back({"kxqm", c.name, row->name, ""});
        asked.push_back({&c, row});
      }
    }
    lines.push_back({"kxqm", c.name, "--"});
    asked.push_back({&c, nullptr});
  }
  EXPECT_NE(general.str().find("takes " + std::string(help_option().name)), std::string::npos);
  EXPECT_NE(manual.find(".SH DESCRIPTION"), std::string::npos);
  EXPECT_LT(manual.find(help_option().name), manual.find(".SH \"Queue managers\""))
      << "the description names the option every command takes";

  // The real completion: every option taken, and for a value the row's
  // choices, or a number's limits, or nothing (names and files aside).
  const std::vector<Names> offered = complete(lines);
  ASSERT_EQ(offered.size(), asked.size());
  for (std::size_t i = 0; i < asked.size(); ++i) {
    const Command& c = *asked[i].command;
    const OptionRow* row = asked[i].row;
    if (row == nullptr) {
      EXPECT_EQ(offered[i], accepted_by(c, universe)) << c.name;
      continue;
    }
    if (row->completes != Completes::kNothing) continue;  // names and files: the install test
    Names expected;
    for (const Choice& choice : row->choices) expected.insert(choice.word);
    if (row->form == ValueForm::kNumber && row->hi - row->lo >= 10)
      expected = {std::to_string(row->lo), std::to_string(row->hi)};
    else if (row->form == ValueForm::kNumber)
      for (std::int64_t n = row->lo; n <= row->hi; ++n) expected.insert(std::to_string(n));
    if (row->form == ValueForm::kSeconds)
      expected = {decimal_seconds(row->lo), decimal_seconds(row->hi)};
    EXPECT_EQ(offered[i], expected) << c.name << " " << row->name;
  }
}

// The usage lines name only options that their commands take.
TEST(KxqmOptionRows, UsageLinesNameOnlyOptionsTaken) {
  for (const Command& c : commands()) {
    const Names named = option_names_in(c.usage);
    EXPECT_EQ(accepted_by(c, named), named) << c.usage;
  }
}

TEST(KxqmOptionLines, DescriptionsStartAtOneColumnUnlessTheOptionIsLonger) {
  const OptionRow flag = flag_row("--all", "every one");
  const OptionRow number = number_row("--count", "N", 1, 9, "how many", "default 1");
  const OptionRow choice =
      choice_row("--a-long-choice", {{"first", 1}, {"second", 2}}, "one of two");
  const OptionRow longer =
      choice_row("--a-longer-choice", {{"first", 1}, {"third", 3}}, "lined up with the one above");
  const OptionRow much_longer = choice_row("--a-much-longer-choice-still",
                                           {{"first", 1}, {"second", 2}}, "too long to line up");
  const OptionRow text = text_row("--text", 64, "its own\nlines, then the limits after");
  const OptionRow on_own_line{.name = "--code",
                              .form = ValueForm::kChoiceOrNumber,
                              .placeholder = "N",
                              .choices = {{"x", 1}},
                              .lo = 5,
                              .hi = 7,
                              .help = "limits on a line of their own\n"};
  const OptionRow wide = flag_row("--wide",
                                  "a description that goes on and on past the widest column "
                                  "that the help may use, so it is broken between words");
  struct Case {
    const char* what;
    OptionRows rows;
    const char* lines;
  };
  const Case cases[] = {
      {"short options",
       {&flag, &number},
       "  --all                  every one\n"
       "  --count N              how many (1-9, default 1)\n"},
      {"a run of long ones lines up",
       {&choice, &longer, &flag},
       "  --a-long-choice first|second   one of two\n"
       "  --a-longer-choice first|third  lined up with the one above\n"
       "  --all                  every one\n"},
      {"unless that pads one by more than six",
       {&choice, &much_longer},
       "  --a-long-choice first|second  one of two\n"
       "  --a-much-longer-choice-still first|second  too long to line up\n"},
      {"lines of the help and its limits",
       {&text, &on_own_line},
       "  --text TEXT            its own\n"
       "                         lines, then the limits after (at most 64 characters)\n"
       "  --code x|N             limits on a line of their own\n"
       "                         (N: 5-7)\n"},
      {"broken between words at the widest column",
       {&wide},
       "  --wide                 a description that goes on and on past the widest column\n"
       "                         that the help may use, so it is broken between words\n"},
  };
  for (const Case& c : cases) {
    std::ostringstream out;
    write_option_lines(out, c.rows);
    EXPECT_EQ(out.str(), c.lines) << c.what;
    std::istringstream lines(out.str());
    for (std::string line; std::getline(lines, line);)
      EXPECT_LE(line.size(), kHelpWidth) << c.what << ": " << line;
  }
}

TEST(KxqmOptionRows, ValuesAreReadByTheFormOfTheirRow) {
  const OptionRow number = number_row("--n", "N", 1, 10, "");
  const OptionRow seconds = seconds_row("--s", 100, 5000, "");
  const OptionRow choice = choice_row("--c", {{"yes", 1}, {"no", 0}}, "");
  const OptionRow either{.name = "--e",
                         .form = ValueForm::kChoiceOrNumber,
                         .choices = {{"posix", 7}},
                         .lo = 0,
                         .hi = 99};
  const OptionRow clearable = name_row("--q", "Q", 0, 48, Completes::kQueue, "");
  const OptionRow short_name = name_row("--m", "NAME", 1, 4, Completes::kNothing, "");
  const OptionRow text = text_row("--t", 3, "");
  struct Case {
    const OptionRow* row;
    std::string given;
    bool ok;
    std::int64_t number;  // when ok
    const char* says;     // when refused
  };
  const Case cases[] = {
      {&number, "10", true, 10, ""},
      {&number, "0", false, 0, "--n needs a whole number from 1 to 10, not '0'"},
      {&number, "+3", false, 0, "--n needs a whole number"},
      {&seconds, "0.25", true, 250, ""},
      {&seconds, "6", false, 0, "--s needs a number of seconds from 0.1 to 5, not '6'"},
      {&choice, "no", true, 0, ""},
      {&choice, "yes", true, 1, ""},
      {&choice, "Yes", false, 0, "--c needs 'yes' or 'no', not 'Yes'"},
      {&either, "posix", true, 7, ""},
      {&either, "42", true, 42, ""},
      {&either, "100", false, 0, "--e needs 'posix' or a number from 0 to 99, not '100'"},
      {&clearable, "", true, 0, ""},
      {&clearable, "A.B", true, 0, ""},
      {&clearable, "a b", false, 0, "--q needs a name of 1 to 48 characters"},
      {&short_name, "", false, 0, "--m needs a name of 1 to 4 characters"},
      {&short_name, "ABCDE", false, 0, "--m needs a name of 1 to 4 characters"},
      {&text, "abc", true, 0, ""},
      {&text, "abcd", false, 0, "--t takes at most 3 characters"},
      {&text, "a\tb", false, 0, "--t cannot hold control characters"},
  };
  for (const Case& c : cases) {
    OptionValue value;
    std::string error;
    const std::string what = c.row->name + std::string(" ") + c.given;
    EXPECT_EQ(read_value(*c.row, c.given, &value, &error), c.ok) << what << ": " << error;
    if (c.ok) {
      EXPECT_EQ(value.number, c.number) << what;
      EXPECT_EQ(value.text, c.given) << what;
    } else {
      EXPECT_EQ(error.rfind(c.says, 0), 0u) << what << ": " << error;
    }
  }
}

}  // namespace
}  // namespace kxqm::tool
