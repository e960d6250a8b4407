// manual.cpp: writes kxqm(1) in roff and the bash completion script
// from the table of commands.  Help texts are plain lines: sentences, then
// option lines that start with two blanks and "--", whose description
// follows two or more blanks and may go on over lines indented further.
#include "manual.h"

#include <set>
#include <sstream>

namespace kxqm::tool {

namespace {

bool is_option_line(const std::string& line) {
  return line.starts_with("  -");
}

// A line that continues the description of the option line above it.
bool is_continuation(const std::string& line) {
  return line.starts_with("    ") && line.find_first_not_of(' ') != std::string::npos &&
         line[line.find_first_not_of(' ')] != '-';
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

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
  std::string out;
  for (char c : text) {
    if (c == '\\')
      out += "\\e";
    else if (c == '-')
      out += "\\-";
    else
      out += c;
  }
  if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out = "\\&" + out;
  return out;
}

// The help's sentences before its first option line, as one paragraph.
std::string description_of(const std::string& help) {
  std::string text;
  for (const auto& line : lines_of(help)) {
    if (is_option_line(line)) break;
    append_word(&text, trimmed(line));
  }
  return text;
}

void write_options(std::ostream& out, const std::vector<OptionHelp>& options) {
  for (const auto& o : options) {
    out << ".TP\n\\fB" << roff(o.name) << "\\fR";
    if (!o.placeholder.empty()) out << " \\fI" << roff(o.placeholder) << "\\fR";
    out << "\n" << roff(o.text) << "\n";
  }
}

// The words an option takes when its placeholder lists them: "yes|no".
std::vector<std::string> choices(const std::string& placeholder) {
  std::vector<std::string> words;
  if (placeholder.find('|') == std::string::npos) return words;
  std::istringstream in(placeholder);
  for (std::string w; std::getline(in, w, '|');) {
    while (!w.empty() && (w.back() == ',')) w.pop_back();
    if (w.empty() || w.find_first_not_of("abcdefghijklmnopqrstuvwxyz-") != std::string::npos)
      return {};
    words.push_back(w);
  }
  return words;
}

// Every option's help across the commands, by name.
std::map<std::string, OptionHelp> all_options() {
  std::map<std::string, OptionHelp> all;
  for (const auto& c : commands()) {
    for (const auto& o : option_lines(std::string(c.help) + shared_options_help(c)))
      all.emplace(o.name, o);
  }
  return all;
}

std::string joined(const std::vector<std::string>& words) {
  std::string out;
  for (const auto& w : words) append_word(&out, w);
  return out;
}

}  // namespace

std::vector<OptionHelp> option_lines(const std::string& help) {
  std::vector<OptionHelp> options;
  for (const auto& line : lines_of(help)) {
    if (is_option_line(line)) {
      const std::string body = trimmed(line);
      // "--a X, --b Y" lists two options that share a description.
      std::string spec = body, text;
      if (auto gap = body.find("  "); gap != std::string::npos) {
        spec = body.substr(0, gap);
        text = trimmed(body.substr(gap));
      }
      std::istringstream parts(spec);
      for (std::string one; std::getline(parts, one, ',');) {
        one = trimmed(one);
        OptionHelp o;
        o.name = one.substr(0, one.find(' '));
        if (one.find(' ') != std::string::npos) o.placeholder = trimmed(one.substr(one.find(' ')));
        o.text = text;
        options.push_back(o);
      }
    } else if (is_continuation(line) && !options.empty()) {
      append_word(&options.back().text, trimmed(line));
    }
  }
  return options;
}

void write_manual(std::ostream& out, const std::string& version) {
  out << ".\\\" kxqm(1), written by kxqm_docgen from kxqm's table of commands.\n"
      << ".TH KXQM 1 \"\" \"ZOLKA " << roff(version) << "\" \"User Commands\"\n"
      << ".nh\n.ad l\n"
      << ".SH NAME\nkxqm \\- administer queue managers, their queues and their messages\n"
      << ".SH SYNOPSIS\n";
  for (const auto& c : commands()) out << ".B \"" << roff(c.usage) << "\"\n.br\n";
  out << "\\fBkxqm help\\fR [\\fICOMMAND\\fR]\n.br\n.B \"kxqm \\-\\-version\"\n"
      << ".SH DESCRIPTION\n"
      << "kxqm creates queue managers and looks after their queues, process definitions, "
         "channels and messages.\nEvery command takes\n.B \\-\\-help\n(or\n.BR \\-h ),\n"
         "and\n.B kxqm help\n.I COMMAND\nsays the same.  Options may come before, between or "
         "after the words; an option's value follows it as the next word or after \\(lq=\\(rq, "
         "and\n.B \\-\\-\nends the options.\n";
  std::string section;
  for (const auto& c : commands()) {
    if (c.section != section) out << ".SH \"" << roff(section = c.section) << "\"\n";
    out << ".SS \"" << roff(c.name) << "\"\n.B \"" << roff(c.usage) << "\"\n.PP\n"
        << roff(description_of(c.help)) << "\n";
    write_options(out, option_lines(std::string(c.help) + shared_options_help(c)));
  }
  out << ".SH ENVIRONMENT\n.TP\n.B KXQM_HOME\nWhere queue managers live (default\n.IR "
         "~/.kxqm ).\n"
      << ".SH \"EXIT STATUS\"\n0 on success, 1 when the operation failed and 2 when the command "
         "line was wrong; a failure is one line on standard error that says what to do.\n"
      << ".SH \"SEE ALSO\"\n.BR regina (1)\n";
}

void write_completion(std::ostream& out) {
  const auto options = all_options();
  std::vector<std::string> names;
  for (const auto& c : commands()) names.push_back(c.name);
  out << "# bash completion for kxqm, written by kxqm_docgen from kxqm's table of commands:\n"
         "# commands, options, option values, and the names of queue managers, queues and\n"
         "# process definitions as 'kxqm show --names' lists them.\n"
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
    std::vector<std::string> all = c.options.with_value;
    all.insert(all.end(), c.options.flags.begin(), c.options.flags.end());
    std::vector<std::string> kinds;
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
    out << "    " << c.name << ") options=\"" << joined(all) << "\"; valued=\" "
        << joined(c.options.with_value) << " \"; kinds=\"" << joined(kinds) << "\" ;;\n";
  }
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
         "    case \"$prev\" in\n";
  // Option values: a few words, a file, or the name of an object.
  for (const auto& [name, o] : options) {
    const auto words = choices(o.placeholder);
    if (!words.empty())
      out << "      " << name << ") COMPREPLY=($(compgen -W \"" << joined(words)
          << "\" -- \"$cur\")) ;;\n";
    else if (o.placeholder == "F")
      out << "      " << name << ") COMPREPLY=($(compgen -f -- \"$cur\")) ;;\n";
    else if (o.placeholder == "Q")
      out << "      " << name
          << ") COMPREPLY=($(compgen -W \"$(_kxqm_names queue \"$qm\")\" -- \"$cur\")) ;;\n";
    else if (o.placeholder == "QM")
      out << "      " << name
          << ") COMPREPLY=($(compgen -W \"$(_kxqm_names qmgr)\" -- \"$cur\")) ;;\n";
    else if (name == "--process")
      out << "      " << name
          << ") COMPREPLY=($(compgen -W \"$(_kxqm_names process \"$qm\")\" -- \"$cur\")) ;;\n";
  }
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
