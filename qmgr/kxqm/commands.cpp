// commands.cpp: the table of kxqm's commands: for each its section,
// name, usage line, help text, options and how many words it takes.  The
// general help, each command's help, the manual page and the shell
// completion are all written from this one table, so they cannot drift.
#include "commands.h"

#include "engine/names.h"
#include "verbs.h"

namespace kxqm::tool {

namespace {

const char* const kQueueOptionsHelp =
    "  --max-depth N          most messages the queue holds (0-999999999, default 5000)\n"
    "  --max-msg-length N     longest message in bytes (0-104857600, default 4194304)\n"
    "  --priority N           default message priority (0-9, default 0)\n"
    "  --persistent yes|no    whether messages are persistent by default (default no)\n"
    "  --sequence priority|fifo  delivery order (default priority)\n"
    "  --get enabled|inhibited   whether gets are allowed\n"
    "  --put enabled|inhibited   whether puts are allowed\n"
    "  --shareable yes|no     whether several handles may get from it at once\n"
    "  --trigger on|off       trigger control\n"
    "  --trigger-type first|every|depth|none  when a trigger message is sent\n"
    "  --trigger-depth N      trigger depth (1-999999999)\n"
    "  --trigger-priority N   lowest message priority that triggers (0-9)\n"
    "  --trigger-data TEXT    trigger data (at most 64 characters)\n"
    "  --initiation-queue Q   queue that receives the trigger messages\n"
    "  --process NAME         process definition named in the trigger messages\n"
    "  --usage normal|transmission  transmission queues hold messages for other\n"
    "                         queue managers\n"
    "  --base Q               alias queues: the queue the alias stands for\n"
    "  --remote-queue Q       remote queues: the queue's name on the other queue manager\n"
    "  --remote-qmgr QM       remote queues: the queue manager that holds it\n"
    "  --xmit-queue Q         remote queues: the transmission queue (default: the\n"
    "                         queue named after QM, else the default one)\n"
    "  --depth-high-event enabled|disabled  an event when the depth reaches the high limit\n"
    "  --depth-high-limit PERCENT  the high limit, in percent of the maximum depth\n"
    "  --depth-low-event enabled|disabled   an event when the depth falls to the low limit\n"
    "  --depth-low-limit PERCENT   the low limit, in percent of the maximum depth\n"
    "  --depth-max-event enabled|disabled   an event when the queue is full\n"
    "  --service-interval MS  how long a message may wait for a getter, in\n"
    "                         milliseconds (0-999999999)\n"
    "  --service-interval-event high|ok|none  the service interval event watched for:\n"
    "                         high when a message waited longer, ok when a get\n"
    "                         after that is within it; each switches to the other\n"
    "  --description TEXT     description (at most 64 characters)\n";

const char* const kQmgrOptionsHelp =
    "  --description TEXT         description (at most 64 characters)\n"
    "  --dead-letter-queue Q      where undeliverable messages go ('' for none)\n"
    "  --default-xmit-queue Q     transmission queue for queue managers that have\n"
    "                             none of their own name ('' for none)\n"
    "  --inhibit-events enabled|disabled      gets and puts refused as inhibited\n"
    "  --local-events enabled|disabled        opens of unknown names\n"
    "  --remote-events enabled|disabled       remote queues that cannot be resolved\n"
    "  --performance-events enabled|disabled  queue full, depth high and low\n"
    "  --channel-events enabled|disabled      channels started and stopped\n"
    "  --start-stop-events enabled|disabled   the queue manager started and stopped\n";

const char* const kProcessOptionsHelp =
    "  --appl-type posix|script|N  how a trigger monitor starts the application\n"
    "  --appl-id TEXT         the application to start (at most 256 characters)\n"
    "  --env-data TEXT        environment data (at most 128 characters)\n"
    "  --user-data TEXT       user data (at most 128 characters)\n"
    "  --description TEXT     description (at most 64 characters)\n";

std::vector<std::string> with_type(std::vector<std::string> options) {
  options.push_back("--type");
  return options;
}

std::vector<std::string> with_help(std::vector<std::string> flags) {
  flags.push_back("--help");
  return flags;
}

}  // namespace

const std::vector<Command>& commands() {
  static const std::vector<Command> v = {
      {"Queue managers",
       "create",
       "kxqm create QM [--url postgresql://...] [--schema NAME] [--description TEXT] [--default]",
       "Creates queue manager QM with its system queues.  Without --url it keeps\n"
       "its queues in a file under the home directory, for the processes of this\n"
       "machine; with --url in a schema of its own in a PostgreSQL database, for\n"
       "processes on every machine that attaches it.\n"
       "  --url URL              the database, as postgresql://USER@HOST:PORT/DB; the\n"
       "                         URL must not carry a password: libpq takes it from\n"
       "                         ~/.pgpass (or PGPASSFILE) or PGPASSWORD\n"
       "  --schema NAME          the schema to create (default kxqm_ and QM in lower case)\n"
       "  --description TEXT     description (at most 64 characters)\n"
       "  --default              make it the default queue manager\n",
       {{"--description", "--url", "--schema"}, with_help({"--default"})},
       1,
       1,
       run_create},
      {"Queue managers",
       "attach",
       "kxqm attach QM --url postgresql://... [--schema NAME] [--default]",
       "Makes queue manager QM, created on another machine in a PostgreSQL\n"
       "database, known on this one: programs here can then connect to it.\n"
       "  --url URL              the database (no password in it; see create)\n"
       "  --schema NAME          its schema, if it was created with --schema\n"
       "  --default              make it the default queue manager\n",
       {{"--url", "--schema"}, with_help({"--default"})},
       1,
       1,
       run_attach},
      {"Queue managers",
       "detach",
       "kxqm detach QM",
       "Forgets queue manager QM on this machine; it stays in its database for\n"
       "every other machine (use delete to remove it for all).\n",
       {{}, with_help({})},
       1,
       1,
       run_detach},
      {"Queue managers",
       "delete",
       "kxqm delete QM [--force]",
       "Deletes queue manager QM with all its queues and messages; one in a\n"
       "PostgreSQL database goes for every machine (its schema is dropped).\n"
       "  --force                delete it even while applications are connected;\n"
       "                         an embedded one is not opened, however damaged\n",
       {{}, with_help({"--force"})},
       1,
       1,
       run_delete},
      {"Queue managers",
       "default",
       "kxqm default [QM]",
       "Shows the default queue manager, or makes QM the default.  Programs that\n"
       "connect with a blank name reach the default queue manager.\n",
       {{}, with_help({})},
       0,
       1,
       run_default},
      {"Queue managers",
       "alter-qmgr",
       "kxqm alter-qmgr QM options",
       "Changes attributes of queue manager QM.  Options:\n",
       {qmgr_option_names(), with_help({})},
       1,
       1,
       run_alter_qmgr},
      {"Queue managers",
       "show",
       "kxqm show [QM [QUEUE]] [--connections] [--json] [--names]",
       "Lists the queue managers, shows QM with a table of its queues, or shows\n"
       "one queue with all its attributes; for a local queue also the messages put\n"
       "and got since its counters were last reset, the rate of each per second\n"
       "over that time, and how long its oldest message has waited.\n"
       "  --connections          list the connections to QM instead: the process,\n"
       "                         machine and program of each, and when it connected\n"
       "  --json                 print JSON for scripts\n"
       "  --names                print only the names of the queue managers, or of QM's\n"
       "                         queues, one per line\n",
       {{}, with_help({"--json", "--connections", "--names"})},
       0,
       2,
       run_show},
      {"Queues",
       "define",
       "kxqm define QM QUEUE [--type local|model|alias|remote] [options]",
       "Defines queue QUEUE on QM: a local queue, a model queue (from which\n"
       "programs make dynamic queues; --model says the same), an alias queue\n"
       "(needs --base) or a remote queue (needs --remote-queue and --remote-qmgr).\n"
       "Options:\n",
       {with_type(queue_option_names()), with_help({"--model"})},
       2,
       2,
       run_define},
      {"Queues",
       "alter",
       "kxqm alter QM QUEUE options",
       "Changes attributes of queue QUEUE on QM.  Options:\n",
       {queue_option_names(), with_help({})},
       2,
       2,
       run_alter},
      {"Queues",
       "clear",
       "kxqm clear QM QUEUE",
       "Removes every message from QUEUE, all or none.  Refused while the queue\n"
       "is open for input or output or holds uncommitted messages.  On a terminal,\n"
       "standard error shows how far a long clear has come.\n",
       {{}, with_help({})},
       2,
       2,
       run_clear},
      {"Queues",
       "remove",
       "kxqm remove QM QUEUE [--purge]",
       "Removes queue QUEUE from QM.  Refused while it is open; a queue holding\n"
       "messages needs --purge.\n"
       "  --purge                remove it with its messages\n",
       {{}, with_help({"--purge"})},
       2,
       2,
       run_remove},
      {"Process definitions",
       "define-process",
       "kxqm define-process QM PROCESS [options]",
       "Defines process PROCESS on QM: the application that a trigger monitor\n"
       "starts for a triggered queue.  Options:\n",
       {process_option_names(), with_help({})},
       2,
       2,
       run_define_process},
      {"Process definitions",
       "alter-process",
       "kxqm alter-process QM PROCESS options",
       "Changes process definition PROCESS on QM.  Options:\n",
       {process_option_names(), with_help({})},
       2,
       2,
       run_alter_process},
      {"Process definitions",
       "remove-process",
       "kxqm remove-process QM PROCESS",
       "Removes process definition PROCESS from QM.\n",
       {{}, with_help({})},
       2,
       2,
       run_remove_process},
      {"Process definitions",
       "show-process",
       "kxqm show-process QM [PROCESS] [--json] [--names]",
       "Lists the process definitions of QM, or shows one.\n"
       "  --json                 print JSON for scripts\n"
       "  --names                print only their names, one per line\n",
       {{}, with_help({"--json", "--names"})},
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
       "with '--'.\n"
       "  --file F               put the bytes of file F as one message\n"
       "  --priority N           message priority (0-9, default: the queue's)\n"
       "  --persistent yes|no    whether the messages are persistent (default: the\n"
       "                         queue's)\n"
       "  --correl-id HEX        correlation identifier, up to 48 hex digits (padded\n"
       "                         with zero bytes)\n"
       "  --format NAME          format name, at most 8 characters (default KXSTR;\n"
       "                         --format= for none)\n"
       "  --reply-to Q           the queue replies and reports go to\n"
       "  --reply-to-qmgr QM     the queue manager of that queue (default: this one)\n"
       "  --msg-type request|reply|report|datagram  the message type, or a number\n"
       "                         (default datagram)\n"
       "  --expiry SECONDS       the message expires unless got within this long\n"
       "                         (tenths allowed; default never)\n"
       "  --report LIST          report options, comma-separated: coa, cod, exception,\n"
       "                         expiration (each also -with-data, -with-full-data),\n"
       "                         pass-msg-id, pass-correl-id, discard-msg, none\n",
       {{"--file", "--priority", "--persistent", "--correl-id", "--format", "--reply-to",
         "--reply-to-qmgr", "--msg-type", "--expiry", "--report"},
        with_help({})},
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
       "further message and exits with 128 and the signal's number.\n"
       "  --count N              take at most N messages\n"
       "  --all                  take messages until the queue is empty\n"
       "  --wait SECONDS         wait up to this long for each message (default 0;\n"
       "                         decimals allowed)\n"
       "  --json                 print a JSON array: per message its descriptor\n"
       "                         (msg_id, correl_id, format, priority, persistent,\n"
       "                         put_time, ...) and its data, as text or as hex with\n"
       "                         data_hex true\n"
       "  --hex                  print every message's data in hex\n",
       {{"--count", "--wait"}, with_help({"--all", "--json", "--hex"})},
       2,
       2,
       run_get},
      {"Messages",
       "browse",
       "kxqm browse QM QUEUE [--count N] [--json] [--hex]",
       "Prints the messages of QUEUE of QM in the order a get would take them,\n"
       "without taking any, in the same forms as get (see 'kxqm get --help').  An\n"
       "empty queue prints nothing, says so on standard error and exits with 0.\n"
       "  --count N              print at most the first N messages (default all)\n"
       "  --json                 print a JSON array, as get does\n"
       "  --hex                  print every message's data in hex\n",
       {{"--count"}, with_help({"--json", "--hex"})},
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
       "a line with the time.  Ends after --count refreshes or on Ctrl-C.\n"
       "  --interval SECONDS     time between refreshes (0.1-3600, default 2)\n"
       "  --count N              stop after N refreshes\n"
       "  --queues PATTERN       only the queues whose names match, as a shell pattern\n"
       "                         ('DEMO.*'); several patterns comma-separated\n"
       "  --json                 print one JSON object per refresh, one per line\n",
       {{"--interval", "--count", "--queues"}, with_help({"--json"})},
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
       "standard error shows how many messages it has moved so far.\n"
       "  --name NAME            the channel's name (default: XMITQ, cut to 20 characters)\n"
       "  --batch N              messages per unit of work (1-10000, default 50)\n"
       "  --wait SECONDS         wait this long for more messages before ending (default 0)\n"
       "  --continuous           run until stopped, as a service: wait for messages\n"
       "                         for as long as it runs, and when the channel has to\n"
       "                         stop, say why on standard error and start it again\n"
       "                         after --retry; SIGINT or SIGTERM end it with status 0\n"
       "  --retry SECONDS        with --continuous: the pause before starting again\n"
       "                         after a failure (0.1-3600, default 10)\n",
       {{"--name", "--batch", "--wait", "--retry"}, with_help({"--continuous"})},
       3,
       3,
       run_channel},
  };
  return v;
}

const Command* find_command(std::string_view name) {
  for (const auto& c : commands())
    if (name == c.name) return &c;
  return nullptr;
}

const char* shared_options_help(const Command& command) {
  const std::string_view name = command.name;
  if (name == "define" || name == "alter") return kQueueOptionsHelp;
  if (name == "alter-qmgr") return kQmgrOptionsHelp;
  if (name == "define-process" || name == "alter-process") return kProcessOptionsHelp;
  return "";
}

std::string home_note() {
  return "Queue managers live under " + kxqm_home() + " (set KXQM_HOME to move them).\n";
}

void general_help(std::ostream& out) {
  out << "kxqm: administers queue managers, their queues and their messages.\n";
  std::string section;
  for (const auto& c : commands()) {
    if (c.section != section) out << "\n" << (section = c.section) << ":\n";
    out << "  " << c.usage << "\n";
  }
  out << "\nEvery command takes --help (or -h); 'kxqm help COMMAND' says the same.\n"
      << home_note();
}

void command_help(std::ostream& out, const Command& command) {
  out << "usage: " << command.usage << "\n\n" << command.help << shared_options_help(command);
}

std::vector<std::string> usage_words(const Command& command) {
  std::vector<std::string> words;
  std::string_view usage = command.usage;
  std::size_t at = 0;
  int skipped = 0;
  while (at < usage.size()) {
    std::size_t end = usage.find(' ', at);
    if (end == std::string_view::npos) end = usage.size();
    std::string word(usage.substr(at, end - at));
    at = end + 1;
    if (skipped < 2) {  // "kxqm" and the command's name
      ++skipped;
      continue;
    }
    std::erase_if(word, [](char c) { return c == '[' || c == ']'; });
    if (word.ends_with("...")) word.resize(word.size() - 3);
    if (word.empty() || word.starts_with("-") || word == "options") break;
    words.push_back(word);
  }
  return words;
}

}  // namespace kxqm::tool
