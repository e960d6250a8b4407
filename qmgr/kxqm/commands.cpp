// commands.cpp: the table of kxqm's commands: for each its section,
// name, usage line, help text, the rows of its options and how many words
// it takes.  The general help, each command's help, the manual page and the
// shell completion are all written from this one table and the rows, so
// they cannot drift.
#include "commands.h"

#include "attribute_options.h"
#include "command_options.h"
#include "engine/names.h"
#include "option_lines.h"
#include "verbs.h"

namespace kxqm::tool {

namespace {

// The first list is taken by value and extended, so the shared list passed as more, such as the
// one queue_options() returns by reference, stays unchanged. The rows keep their order, which puts
// --type and --model ahead of the attribute options in the help of define.
OptionRows with(OptionRows rows, const OptionRows& more) {
  rows.insert(rows.end(), more.begin(), more.end());
  return rows;
}

}  // namespace

// The table is built on the first call, not while the program's globals are being initialized, so
// the option lists and rows that it draws on from other files are ready when it is first used from
// main. It holds the addresses of rows, which works because those rows are globals that last as
// long as the program. To add a command, add an entry here, along with its run function and any
// new rows.
const std::vector<Command>& commands() {
  // Each entry follows the member order of Command: section, name, usage, help, options, fewest
  // words, most words, function. Entries of one section must stay next to each other, because
  // general_help prints a heading whenever the section changes. The word limits count what follows
  // the command's name without its options: show takes 0 to 2, for nothing, QM, or QM and QUEUE.
  // The usage line is also parsed by usage_words, so its plain words must come before its first
  // option, with single spaces between them.
  static const std::vector<Command> v = {
      {"Queue managers",
       "create",
       "kxqm create QM [--url postgresql://...] [--schema NAME] [--description TEXT] [--default]",
       "Creates queue manager QM with its system queues.  Without --url it keeps\n"
       "its queues in a file under the home directory, for the processes of this\n"
       "machine; with --url in a schema of its own in a PostgreSQL database, for\n"
       "processes on every machine that attaches it.\n",
       {&kCreateUrl, &kCreateSchema, &kDescriptionOption, &kDefaultOption},
       1,
       1,
       run_create},
      {"Queue managers",
       "attach",
       "kxqm attach QM --url postgresql://... [--schema NAME] [--default]",
       "Makes queue manager QM, created on another machine in a PostgreSQL\n"
       "database, known on this one: programs here can then connect to it.\n",
       {&kAttachUrl, &kAttachSchema, &kDefaultOption},
       1,
       1,
       run_attach},
      {"Queue managers",
       "detach",
       "kxqm detach QM",
       "Forgets queue manager QM on this machine; it stays in its database for\n"
       "every other machine (use delete to remove it for all).\n",
       {},
       1,
       1,
       run_detach},
      {"Queue managers",
       "delete",
       "kxqm delete QM [--force]",
       "Deletes queue manager QM with all its queues and messages; one in a\n"
       "PostgreSQL database goes for every machine (its schema is dropped).\n",
       {&kForce},
       1,
       1,
       run_delete},
      {"Queue managers",
       "default",
       "kxqm default [QM]",
       "Shows the default queue manager, or makes QM the default.  Programs that\n"
       "connect with a blank name reach the default queue manager.\n",
       {},
       0,
       1,
       run_default},
      {"Queue managers", "alter-qmgr", "kxqm alter-qmgr QM options",
       "Changes attributes of queue manager QM.  Options:\n", qmgr_options(), 1, 1, run_alter_qmgr},
      {"Queue managers",
       "show",
       "kxqm show [QM [QUEUE]] [--connections] [--json] [--names]",
       "Lists the queue managers, shows QM with a table of its queues, or shows\n"
       "one queue with all its attributes; for a local queue also the messages put\n"
       "and got since its counters were last reset, the rate of each per second\n"
       "over that time, and how long its oldest message has waited.\n",
       {&kConnections, &kShowJson, &kShowNames},
       0,
       2,
       run_show},
      {"Queues", "define", "kxqm define QM QUEUE [--type local|model|alias|remote] [options]",
       "Defines queue QUEUE on QM: a local queue, a model queue (from which\n"
       "programs make dynamic queues; --model says the same), an alias queue\n"
       "(needs --base) or a remote queue (needs --remote-queue and --remote-qmgr).\n"
       "Options:\n",
       with({&kQueueType, &kModel}, queue_options()), 2, 2, run_define},
      {"Queues", "alter", "kxqm alter QM QUEUE options",
       "Changes attributes of queue QUEUE on QM.  Options:\n", queue_options(), 2, 2, run_alter},
      {"Queues",
       "clear",
       "kxqm clear QM QUEUE",
       "Removes every message from QUEUE, all or none.  Refused while the queue\n"
       "is open for input or output or holds uncommitted messages.  On a terminal,\n"
       "standard error shows how far a long clear has come.\n",
       {},
       2,
       2,
       run_clear},
      {"Queues",
       "remove",
       "kxqm remove QM QUEUE [--purge]",
       "Removes queue QUEUE from QM.  Refused while it is open; a queue holding\n"
       "messages needs --purge.\n",
       {&kPurge},
       2,
       2,
       run_remove},
      {"Process definitions", "define-process", "kxqm define-process QM PROCESS [options]",
       "Defines process PROCESS on QM: the application that a trigger monitor\n"
       "starts for a triggered queue.  Options:\n",
       process_options(), 2, 2, run_define_process},
      {"Process definitions", "alter-process", "kxqm alter-process QM PROCESS options",
       "Changes process definition PROCESS on QM.  Options:\n", process_options(), 2, 2,
       run_alter_process},
      {"Process definitions",
       "remove-process",
       "kxqm remove-process QM PROCESS",
       "Removes process definition PROCESS from QM.\n",
       {},
       2,
       2,
       run_remove_process},
      {"Process definitions",
       "show-process",
       "kxqm show-process QM [PROCESS] [--json] [--names]",
       "Lists the process definitions of QM, or shows one.\n",
       {&kShowJson, &kShowProcessNames},
       1,
       2,
       run_show_process},
      {"Messages",
       "put",
       "kxqm put QM QUEUE [TEXT...] [--file F] [--priority N] [--persistent yes|no] [--correl-id "
       "HEX] [--format NAME] [--reply-to Q [--reply-to-qmgr QM]] [--msg-type TYPE] [--expiry "
       "SECONDS] [--report LIST]",
       "Puts messages on QUEUE of QM, as any application would (triggers and\n"
       "events follow as for any put): each TEXT as one message; without TEXT\n"
       "every line of standard input as one (the newline not included, an empty\n"
       "line an empty message); with --file the file's bytes as one message.\n"
       "Messages are committed in groups of 100 as they go; when a put fails, the\n"
       "group under way is backed out and the error says how many were put.\n"
       "Prints how many messages it put.  Put '--' before a TEXT that starts\n"
       "with '--'.\n",
       {&kPutFile, &kPutPriority, &kPutPersistent, &kCorrelId, &kFormat, &kReplyTo, &kReplyToQmgr,
        &kMsgType, &kExpiry, &kReport},
       2,
       kAnyNumberOfWords,
       run_put},
      {"Messages",
       "get",
       "kxqm get QM QUEUE [--count N|--all] [--wait SECONDS] [--json] [--hex]",
       "Takes messages off QUEUE of QM (one unless --count or --all says more)\n"
       "and prints each on a line of its own: the data as it is when it is text\n"
       "(UTF-8 without control characters but tab), else 'hex:' and its bytes in\n"
       "hex.  Each message is taken in a unit of work that is committed only once\n"
       "the message is written out, so a message that cannot be printed stays on\n"
       "the queue.  A queue with no messages is no failure: the listing is empty,\n"
       "'no messages on QUEUE' goes to standard error and the exit status is 0.\n"
       "Ctrl-C (SIGINT) or SIGTERM during --wait ends the wait at once, takes no\n"
       "further message and exits with 128 and the signal's number.\n",
       {&kGetCount, &kGetAll, &kGetWait, &kGetJson, &kHexOption},
       2,
       2,
       run_get},
      {"Messages",
       "browse",
       "kxqm browse QM QUEUE [--count N] [--json] [--hex]",
       "Prints the messages of QUEUE of QM in the order a get would take them,\n"
       "without taking any, in the same forms as get (see 'kxqm get --help').  An\n"
       "empty queue prints nothing, says so on standard error and exits with 0.\n",
       {&kBrowseCount, &kBrowseJson, &kHexOption},
       2,
       2,
       run_browse},
      {"Messages",
       "watch",
       "kxqm watch QM [--interval SECONDS] [--count N] [--queues PATTERN] [--json]",
       "Shows the local queues of QM with their depth, maximum depth, how full\n"
       "they are, how many handles have them open for input (IN) and output (OUT),\n"
       "how many messages on them are uncommitted, how many were put and got\n"
       "since the counters were last reset (PUT, GOT), how many per second since\n"
       "the last refresh (PUT/S, GOT/S) and how long the oldest message has\n"
       "waited (OLDEST), read again every interval.  On a terminal the table is\n"
       "redrawn in place; otherwise each refresh is printed after the last under\n"
       "a line with the time.  Ends after --count refreshes or on Ctrl-C.\n",
       {&kInterval, &kWatchCount, &kQueuePatterns, &kWatchJson},
       1,
       1,
       run_watch},
      {"Channels",
       "channel",
       "kxqm channel QM XMITQ TOQM [--name NAME] [--batch N] [--wait SECONDS] [--continuous "
       "[--retry SECONDS]]",
       "Moves the messages of transmission queue XMITQ on QM to their destination\n"
       "queues on queue manager TOQM, each exactly once, even when interrupted\n"
       "(run it again to finish).  A message that cannot be put on its destination\n"
       "goes to TOQM's dead-letter queue with a header saying why (or is dropped,\n"
       "when it was put with the report option discard-msg); if that fails too,\n"
       "the channel stops and the message stays on XMITQ.  TOQM sends the reports\n"
       "the messages ask for: confirm on arrival and exception.  Ends when XMITQ is\n"
       "empty; exit status 1 when the channel had to stop.  Ctrl-C (SIGINT) or\n"
       "SIGTERM during --wait stops it cleanly with 128 and the signal's number.\n"
       "On a terminal,\n"
       "standard error shows how many messages it has moved so far.\n",
       {&kChannelName, &kBatch, &kChannelWait, &kContinuous, &kRetry},
       3,
       3,
       run_channel},
  };
  // The vector is const and never grows after it is built, so references to its entries, and the
  // pointers that find_command returns, stay valid until the program ends.
  return v;
}

// The name must match in full, with no abbreviations and with case counting. A caller has to test
// for nullptr before using the result, since any mistyped command leads there.
const Command* find_command(std::string_view name) {
  // The loop variable has to be a reference: the address returned below must be that of the entry
  // in the table, not of a copy that ends with the loop. The comparison is of the text, as name is
  // a string_view.
  for (const auto& c : commands())
    if (name == c.name) return &c;
  return nullptr;
}

// The directory is asked for on each call, so the line names the one in force for this process.
// The text brings its own newline, and general_help adds none after it.
std::string home_note() {
  return "Queue managers live under " + kxqm_home() + " (set KXQM_HOME to move them).\n";
}

// This makes one pass over the table in its own order, without sorting or grouping, so the order
// of the entries is the order the user sees.
void general_help(std::ostream& out) {
  out << "kxqm: administers queue managers, their queues and their messages.\n";
  // It holds the heading printed last. It starts empty, which no section in the table is, so the
  // first command prints its heading.
  std::string section;
  for (const auto& c : commands()) {
    // The assignment inside the output both prints the new heading and remembers it. 'Queue
    // managers' is printed for create, skipped for attach and the others after it, and followed by
    // 'Queues' once define is reached. A section that came back further down would be printed a
    // second time.
    if (c.section != section) out << "\n" << (section = c.section) << ":\n";
    out << "  " << c.usage << "\n";
  }
  // The long name is taken from the option's own row, so the sentence follows a change to it; '-h'
  // is written out by hand.
  out << "\nEvery command takes " << help_option().name
      << " (or -h); 'kxqm help COMMAND' says the same.\n"
      << home_note();
}

void command_help(std::ostream& out, const Command& command) {
  // Nothing is put between the help text and the option lines, so each help text in the table has
  // to end with its own newline. A text without one would run into the first option.
  out << "usage: " << command.usage << "\n\n" << command.help;
  write_option_lines(out, command.options);
}

// The usage line is split at spaces and read up to its first option. For show, '[QM [QUEUE]]
// [--connections] ...' gives QM and QUEUE: the brackets are removed, and '--connections' ends the
// reading. Whether a word may be left out is lost here; min_words in the table still says it.
std::vector<std::string> usage_words(const Command& command) {
  std::vector<std::string> words;
  std::string_view usage = command.usage;
  std::size_t at = 0;
  int skipped = 0;
  while (at < usage.size()) {
    std::size_t end = usage.find(' ', at);
    // The last word has no space after it, so it ends where the line ends.
    if (end == std::string_view::npos) end = usage.size();
    // The word is copied into a string because it is edited below, which a view into the table's
    // text does not allow.
    std::string word(usage.substr(at, end - at));
    // The position moves on before the tests below; otherwise the continue for a skipped word
    // would read the same word again for ever. After the last word it is one past the end, which
    // stops the loop.
    at = end + 1;
    if (skipped < 2) {  // "kxqm" and the command's name
      ++skipped;
      continue;
    }
    // The brackets have to go first, since both tests below depend on it: '[--file' starts with
    // '-' only without its bracket, and '[TEXT...]' ends with '...' only once the closing one is
    // gone.
    std::erase_if(word, [](char c) { return c == '[' || c == ']'; });
    // Cutting three characters turns 'TEXT...' into 'TEXT'.
    if (word.ends_with("...")) word.resize(word.size() - 3);
    // Reading stops here rather than skipping the word, because an option's value may follow: in
    // '--file F' the F would otherwise be taken for a word of the command. The word 'options'
    // covers usage lines such as that of alter, which name no single option. Two spaces in a row
    // would give an empty word and end the reading early as well.
    if (word.empty() || word.starts_with("-") || word == "options") break;
    words.push_back(word);
  }
  return words;
}

}  // namespace kxqm::tool
