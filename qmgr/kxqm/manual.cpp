// manual.cpp: writes kxqm(1) in roff and the bash completion script from
// the table of commands and the rows of their options: a command's help
// text becomes its paragraph, each row an entry under it and a case of
// the completion.
#include "manual.h"

#include <algorithm>
#include <map>
#include <sstream>
#include <utility>
#include <vector>

namespace kxqm::tool {

namespace {

// Streams two documents out of the table returned by commands(): a roff manual page and a bash
// completion script. For the page, help text is split into lines, joined into one paragraph and
// escaped by roff before it is written. For the script, each command contributes a case with its
// options and the kinds of its words, and write_value_cases adds the replies for option values.
// The script text is fixed apart from these insertions, so the variable names in its literals and
// in the helpers' replies (cur, qm, _kxqm_names) must stay in step.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A line of blanks alone returns early, because substr would throw if given npos as its start.
std::string trimmed(const std::string& s) {
  const auto first = s.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// Adds words to *text, a blank between.
void append_word(std::string* text, const std::string& words) {
  if (!text->empty()) *text += ' ';
  *text += words;
}

// Text safe in a roff line: backslashes doubled as \e, hyphens as \-, and
// a leading dot or quote kept from being read as a request.
std::string roff(const std::string& text) {
  // One pass over the characters, so the backslashes added here are not escaped a second time:
  // "--names" becomes "\-\-names".
  std::string out;
  for (char c : text) {
    if (c == '\\')
      out += "\\e";
    else if (c == '-')
      out += "\\-";
    else
      out += c;
  }
  // Only the start of the whole text is tested, so callers must pass what will be a single output
  // line; paragraph has joined the help's lines by then. The \& prints nothing but stops the dot
  // or quote from being first.
  if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out = "\\&" + out;
  return out;
}

// Text whose lines go on as one paragraph.
std::string paragraph(const std::string& text) {
  std::string out;
  for (const auto& line : lines_of(text)) append_word(&out, trimmed(line));
  return out;
}

void write_options(std::ostream& out, const OptionRows& rows) {
  // .TP takes the next line as the tag and what follows as the indented body, so name and value
  // form must share one line and the description must start on a new one.
  for (const OptionRow* row : rows) {
    out << ".TP\n\\fB" << roff(row->name) << "\\fR";
    if (const std::string form = value_form(*row); !form.empty())
      out << " \\fI" << roff(form) << "\\fR";
    out << "\n" << roff(paragraph(described(*row))) << "\n";
  }
}

std::string joined(const std::vector<std::string>& words) {
  std::string out;
  for (const auto& w : words) append_word(&out, w);
  return out;
}

std::string offering(const std::string& words) {
  // compgen keeps the words that begin with what is typed so far. The words land inside double
  // quotes in the script, so a $(...) among them runs when the user completes, not when the script
  // is written; value_reply relies on this for object names.
  return "COMPREPLY=($(compgen -W \"" + words + "\" -- \"$cur\"))";
}

// The completion's reply for the value of row: the words of its row, a
// file, or the names of objects; "" when it has none to offer.
std::string value_reply(const OptionRow& row) {
  // Words given by the row win over its completes kind, which is looked at only when there are
  // none.
  const std::vector<std::string> words = value_words(row);
  if (!words.empty()) return offering(joined(words));
  if (row.completes == Completes::kFile) return "COMPREPLY=($(compgen -f -- \"$cur\"))";
  // What _kxqm_names is asked for each kind of name.
  static const std::map<Completes, std::string> kNames = {{Completes::kQueue, "queue \"$qm\""},
                                                          {Completes::kQmgr, "qmgr"},
                                                          {Completes::kProcess, "process \"$qm\""}};
  // A kind with no entry in the map gives "", and write_value_cases then writes no case for that
  // option.
  const auto it = kNames.find(row.completes);
  return it == kNames.end() ? "" : offering("$(_kxqm_names " + it->second + ")");
}

// The cases of the completion's values: "COMMAND OPTION" patterns, those
// with the same reply as one case, in the order of the commands.
void write_value_cases(std::ostream& out) {
  // A vector searched by reply, rather than a map sorted by it, keeps the cases in the order their
  // replies first appear.
  std::vector<std::pair<std::string, std::vector<std::string>>> cases;  // reply, patterns
  for (const auto& c : commands()) {
    for (const OptionRow* row : c.options) {
      const std::string reply = value_reply(*row);
      if (reply.empty()) continue;
      auto it = std::find_if(cases.begin(), cases.end(),
                             [&](const auto& each) { return each.first == reply; });
      // insert may move the elements, so the iterator it returns replaces the old one before the
      // pattern is added.
      if (it == cases.end()) it = cases.insert(cases.end(), {reply, {}});
      // The quotes keep the blank inside one shell pattern, which is matched against "$verb $prev"
      // in the script.
      it->second.push_back("\"" + std::string(c.name) + " " + row->name + "\"");
    }
  }
  for (const auto& [reply, patterns] : cases) {
    out << "      ";
    // Patterns with one reply are joined by "|", so two of them come out as "A X"|"B Y") before
    // the reply.
    for (std::size_t i = 0; i < patterns.size(); ++i) out << (i ? "|" : "") << patterns[i];
    out << ")\n        " << reply << " ;;\n";
  }
}

}  // namespace

void write_manual(std::ostream& out, const std::string& version) {
  // Lines starting with .\" are roff comments. Further down, .nh and .ad l turn off hyphenation
  // and justification, so that names and usage lines are not broken or stretched.
  out << ".\\\" kxqm(1), written by kxqm_docgen from kxqm's table of commands and\n.\\\" the rows "
         "of their options.\n"
      << ".TH KXQM 1 \"\" \"ZOLKA " << roff(version) << "\" \"User Commands\"\n"
      << ".nh\n.ad l\n"
      << ".SH NAME\nkxqm \\- administer queue managers, their queues and their messages\n"
      << ".SH SYNOPSIS\n";
  // The quotes make the usage line a single argument of .B, and .br ends the output line so that
  // usages do not run together.
  for (const auto& c : commands()) out << ".B \"" << roff(c.usage) << "\"\n.br\n";
  out << "\\fBkxqm help\\fR [\\fICOMMAND\\fR]\n.br\n.B \"kxqm \\-\\-version\"\n"
      << ".SH DESCRIPTION\n"
      << "kxqm creates queue managers and looks after their queues, process definitions, "
         "channels and messages.\nEvery command takes\n.B "
      << roff(help_option().name)
      << "\n(or\n.BR \\-h ),\n"
         "and\n.B kxqm help\n.I COMMAND\nsays the same.  Options may come before, between or "
         "after the words; an option's value follows it as the next word or after \\(lq=\\(rq, "
         "and\n.B \\-\\-\nends the options.\n";
  std::string section;
  for (const auto& c : commands()) {
    // A heading is written when the section differs from the previous command's, so commands of
    // one section must be adjacent in the table or the heading repeats. The assignment inside the
    // call remembers the new section.
    if (c.section != section) out << ".SH \"" << roff(section = c.section) << "\"\n";
    out << ".SS \"" << roff(c.name) << "\"\n.B \"" << roff(c.usage) << "\"\n.PP\n"
        << roff(paragraph(c.help)) << "\n";
    write_options(out, c.options);
  }
  out << ".SH ENVIRONMENT\n.TP\n.B KXQM_HOME\nWhere queue managers live (default\n.IR "
         "~/.kxqm ).\n"
      << ".SH \"EXIT STATUS\"\n0 on success, 1 when the operation failed and 2 when the command "
         "line was wrong; a failure is one line on standard error that says what to do.\n"
      << ".SH \"SEE ALSO\"\n.BR regina (1)\n";
}

void write_completion(std::ostream& out) {
  std::vector<std::string> names;
  for (const auto& c : commands()) names.push_back(c.name);
  // _kxqm_command is local to _kxqm yet visible in _kxqm_names, because bash locals are seen by
  // the functions called. It holds the command as typed, so the names come from that same kxqm.
  out << "# bash completion for kxqm, written by kxqm_docgen from kxqm's table of commands\n"
         "# and the rows of their options: commands, options, the words an option's value\n"
         "# takes, files, and the names of queue managers, queues and process definitions\n"
         "# as 'kxqm show --names' lists them.\n"
         "_kxqm_names() {\n"
         "  # $1: qmgr, queue or process; $2: the queue manager for the last two\n"
         "  case \"$1\" in\n"
         "    qmgr) \"$_kxqm_command\" show --names 2>/dev/null ;;\n"
         "    queue) [ -n \"$2\" ] && \"$_kxqm_command\" show \"$2\" --names 2>/dev/null ;;\n"
         "    process) [ -n \"$2\" ] && \"$_kxqm_command\" show-process \"$2\" --names "
         "2>/dev/null ;;\n"
         "  esac\n"
         "}\n"
         "_kxqm() {\n"
         "  local cur=\"${COMP_WORDS[COMP_CWORD]}\" prev=\"${COMP_WORDS[COMP_CWORD-1]}\"\n"
         "  local _kxqm_command=\"${COMP_WORDS[0]}\" verb=\"${COMP_WORDS[1]}\"\n"
         "  local options=\"\" valued=\"\" kinds=\"\"\n"
         "  COMPREPLY=()\n"
         "  if [ \"$COMP_CWORD\" -eq 1 ]; then\n"
         "    COMPREPLY=($(compgen -W \"help --help --version "
      << joined(names)
      << "\" -- \"$cur\"))\n"
         "    return\n"
         "  fi\n"
         "  case \"$verb\" in\n"
         "    help) [ \"$COMP_CWORD\" -eq 2 ] && COMPREPLY=($(compgen -W \""
      << joined(names) << "\" -- \"$cur\")); return ;;\n";
  for (const auto& c : commands()) {
    const OptionSpec spec = spec_of(c.options);
    std::vector<std::string> all = spec.with_value;
    all.insert(all.end(), spec.flags.begin(), spec.flags.end());
    std::vector<std::string> kinds;
    // Each usage word gets an entry, "-" when it has no names to offer, because the script picks
    // the kind by position; leaving one out would shift the kinds after it.
    for (const auto& w : usage_words(c)) {
      if (w == "QM" || w == "TOQM")
        kinds.push_back("qmgr");
      else if (w == "QUEUE" || w == "XMITQ")
        kinds.push_back("queue");
      else if (w == "PROCESS")
        kinds.push_back("process");
      else
        kinds.push_back("-");
    }
    // valued has a blank at both ends so that the script's test for " $word " matches whole
    // options: --a is not found in " --all ".
    out << "    " << c.name << ") options=\"" << joined(all) << "\"; valued=\" "
        << joined(spec.with_value) << " \"; kinds=\"" << joined(kinds) << "\" ;;\n";
  }
  // Counting starts at 2, after kxqm and the command. With "--opt V QM" before the cursor and
  // --opt in valued, --opt sets skip, V clears it, and QM becomes qm with n=1, so the second kind
  // is offered next.
  out << "    *) return ;;\n"
         "  esac\n"
         "  local qm=\"\" word n=0 i=2 skip=0\n"
         "  # The words before the cursor that are not options or their values.\n"
         "  while [ \"$i\" -lt \"$COMP_CWORD\" ]; do\n"
         "    word=\"${COMP_WORDS[i]}\"\n"
         "    if [ \"$skip\" = 1 ]; then skip=0\n"
         "    elif [ \"$word\" = -- ]; then :\n"
         "    elif [[ \"$word\" == --*=* ]]; then :\n"
         "    elif [[ \"$word\" == -* ]]; then [[ \"$valued\" == *\" $word \"* ]] && skip=1\n"
         "    else [ \"$n\" -eq 0 ] && qm=\"$word\"; n=$((n + 1))\n"
         "    fi\n"
         "    i=$((i + 1))\n"
         "  done\n"
         "  if [[ \"$valued\" == *\" $prev \"* ]]; then\n"
         "    case \"$verb $prev\" in\n";
  // Written inside the branch for a previous word that takes a value. That branch returns even
  // when no case matches, so object names are not offered where an option's value belongs.
  write_value_cases(out);
  out << "    esac\n"
         "    return\n"
         "  fi\n"
         "  if [[ \"$cur\" == -* ]]; then\n"
         "    COMPREPLY=($(compgen -W \"$options\" -- \"$cur\"))\n"
         "    return\n"
         "  fi\n"
         "  local kind\n"
         "  kind=\"$(echo $kinds | cut -d' ' -f$((n + 1)))\"\n"
         "  [ -z \"$kind\" ] || [ \"$kind\" = - ] && return\n"
         "  COMPREPLY=($(compgen -W \"$(_kxqm_names \"$kind\" \"$qm\")\" -- \"$cur\"))\n"
         "}\n"
         "complete -F _kxqm kxqm\n";
}

}  // namespace kxqm::tool
