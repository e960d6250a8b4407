// kxqm_main.cpp: the kxqm command: creates, deletes, alters and shows
// queue managers, defines, alters, clears and removes their queues and
// process definitions, and runs channels between queue managers.
//
// Exit status 0 on success; otherwise one line on standard error and
// status 1 (the operation failed) or 2 (the command line was wrong).
#include <cstring>
#include <functional>
#include <iostream>
#include <sstream>

#include "admin/admin.h"
#include "channel/channel.h"
#include "engine/defaults.h"
#include "engine/names.h"
#include "kxqm_args.h"
#include "kxqm_show.h"

namespace kxqm::tool {

namespace {

constexpr int kFailed = 1;
constexpr int kUsage = 2;

int fail(const std::string& message, int status = kFailed) {
  std::cerr << "kxqm: " << message << "\n";
  return status;
}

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
    "  --depth-high-event enabled|disabled, --depth-high-limit PERCENT\n"
    "  --depth-low-event enabled|disabled, --depth-low-limit PERCENT\n"
    "  --depth-max-event enabled|disabled   performance events of the queue\n"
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
    "  --start-stop-events enabled|disabled\n";

const char* const kProcessOptionsHelp =
    "  --appl-type posix|script|N  how a trigger monitor starts the application\n"
    "  --appl-id TEXT         the application to start (at most 256 characters)\n"
    "  --env-data TEXT        environment data (at most 128 characters)\n"
    "  --user-data TEXT       user data (at most 128 characters)\n"
    "  --description TEXT     description (at most 64 characters)\n";

struct Verb {
  const char* name;
  const char* usage;
  const char* help;
  OptionSpec options;
  std::size_t min_words;
  std::size_t max_words;
  std::function<int(const Args&)> run;
};

std::string home_note() { return "Queue managers live under " + kxqm_home() + " (set KXQM_HOME to move them).\n"; }

std::string option(const Args& a, const std::string& name) {
  auto it = a.options.find(name);
  return it == a.options.end() ? "" : it->second;
}

int run_create(const Args& a) {
  if (a.has("--schema") && !a.has("--url")) return fail("--schema goes with --url", kUsage);
  if (a.has("--url") && option(a, "--url").empty()) return fail("--url needs a postgresql:// URL", kUsage);
  admin::Result r = admin::create_qmgr(a.words[0], option(a, "--description"),
                                       {option(a, "--url"), option(a, "--schema")});
  if (!r.ok) return fail(r.error);
  if (a.has("--default")) {
    r = admin::set_default_qmgr(a.words[0]);
    if (!r.ok) return fail(r.error);
  }
  std::cout << "created queue manager " << a.words[0] << "\n";
  return 0;
}

int run_attach(const Args& a) {
  if (!a.has("--url") || option(a, "--url").empty())
    return fail("attach needs --url postgresql://...", kUsage);
  admin::Result r = admin::attach_qmgr(a.words[0], {option(a, "--url"), option(a, "--schema")});
  if (!r.ok) return fail(r.error);
  if (a.has("--default")) {
    r = admin::set_default_qmgr(a.words[0]);
    if (!r.ok) return fail(r.error);
  }
  std::cout << "attached queue manager " << a.words[0] << "\n";
  return 0;
}

int run_detach(const Args& a) {
  admin::Result r = admin::detach_qmgr(a.words[0]);
  if (!r.ok) return fail(r.error);
  std::cout << "detached queue manager " << a.words[0] << "\n";
  return 0;
}

int run_delete(const Args& a) {
  admin::Result r = admin::delete_qmgr(a.words[0], a.has("--force"));
  if (!r.ok) return fail(r.error);
  std::cout << "deleted queue manager " << a.words[0] << "\n";
  return 0;
}

int run_default(const Args& a) {
  if (a.words.empty()) {
    std::string d = admin::default_qmgr();
    if (d.empty()) return fail("no default queue manager is set; set one with 'kxqm default NAME'");
    std::cout << d << "\n";
    return 0;
  }
  admin::Result r = admin::set_default_qmgr(a.words[0]);
  if (!r.ok) return fail(r.error);
  std::cout << "default queue manager is now " << a.words[0] << "\n";
  return 0;
}

int with_qmgr(const std::string& name, const std::function<int(admin::QmgrAdmin&)>& body) {
  std::unique_ptr<admin::QmgrAdmin> qm;
  admin::Result r = admin::QmgrAdmin::open(name, &qm);
  if (!r.ok) return fail(r.error);
  return body(*qm);
}

int run_define(const Args& a) {
  std::vector<QueueIntChange> ints;
  std::vector<QueueTextChange> texts;
  std::string error;
  if (!queue_changes(a, &ints, &texts, &error)) return fail(error, kUsage);
  if (!valid_object_name(a.words[1]))
    return fail("invalid queue name '" + a.words[1] + "'; use 1 to 48 characters from A-Z a-z 0-9 . _ / %", kUsage);
  return with_qmgr(a.words[0], [&](admin::QmgrAdmin& qm) {
    std::string type = a.has("--model") ? "model" : "local";
    if (auto it = a.options.find("--type"); it != a.options.end()) type = it->second;
    QueueDefinition q = default_local_queue(a.words[1]);
    if (type == "model") {
      q = default_model_queue(a.words[1]);
    } else if (type == "alias") {
      q.set(QueueInt::kQueueType, KXQT_ALIAS);
    } else if (type == "remote") {
      q.set(QueueInt::kQueueType, KXQT_REMOTE);
    } else if (type != "local") {
      return fail("--type needs 'local', 'model', 'alias' or 'remote', not '" + type + "'", kUsage);
    }
    for (const auto& c : ints) q.set(c.attribute, c.value);
    for (const auto& c : texts) q.set_text(c.attribute, c.value);
    admin::Result r = qm.define_queue(q);
    if (!r.ok) return fail(r.error);
    std::cout << "defined queue " << a.words[1] << " on " << a.words[0] << "\n";
    return 0;
  });
}

int run_alter(const Args& a) {
  std::vector<QueueIntChange> ints;
  std::vector<QueueTextChange> texts;
  std::string error;
  if (!queue_changes(a, &ints, &texts, &error)) return fail(error, kUsage);
  if (ints.empty() && texts.empty()) return fail("nothing to change; see 'kxqm alter --help'", kUsage);
  return with_qmgr(a.words[0], [&](admin::QmgrAdmin& qm) {
    admin::Result r = qm.alter_queue(a.words[1], ints, texts);
    if (!r.ok) return fail(r.error);
    std::cout << "altered queue " << a.words[1] << " on " << a.words[0] << "\n";
    return 0;
  });
}

int run_alter_qmgr(const Args& a) {
  return with_qmgr(a.words[0], [&](admin::QmgrAdmin& qm) {
    QmgrDefinition changed = qm.qmgr();
    bool any = false;
    std::string error;
    if (!qmgr_changes(a, &changed, &any, &error)) return fail(error, kUsage);
    if (!any) return fail("nothing to change; see 'kxqm alter-qmgr --help'", kUsage);
    admin::Result r = qm.alter_qmgr(changed);
    if (!r.ok) return fail(r.error);
    std::cout << "altered queue manager " << a.words[0] << "\n";
    return 0;
  });
}

int run_define_process(const Args& a) {
  ProcessDefinition p = default_process(a.words[1]);
  bool any = false;
  std::string error;
  if (!process_changes(a, &p, &any, &error)) return fail(error, kUsage);
  return with_qmgr(a.words[0], [&](admin::QmgrAdmin& qm) {
    admin::Result r = qm.define_process(p);
    if (!r.ok) return fail(r.error);
    std::cout << "defined process " << a.words[1] << " on " << a.words[0] << "\n";
    return 0;
  });
}

int run_alter_process(const Args& a) {
  return with_qmgr(a.words[0], [&](admin::QmgrAdmin& qm) {
    ProcessDefinition p;
    admin::Result r = qm.find_process(a.words[1], &p);
    if (!r.ok) return fail(r.error);
    bool any = false;
    std::string error;
    if (!process_changes(a, &p, &any, &error)) return fail(error, kUsage);
    if (!any) return fail("nothing to change; see 'kxqm alter-process --help'", kUsage);
    r = qm.alter_process(p);
    if (!r.ok) return fail(r.error);
    std::cout << "altered process " << a.words[1] << " on " << a.words[0] << "\n";
    return 0;
  });
}

int run_remove_process(const Args& a) {
  return with_qmgr(a.words[0], [&](admin::QmgrAdmin& qm) {
    admin::Result r = qm.remove_process(a.words[1]);
    if (!r.ok) return fail(r.error);
    std::cout << "removed process " << a.words[1] << " from " << a.words[0] << "\n";
    return 0;
  });
}

int run_show_process(const Args& a) {
  return with_qmgr(a.words[0], [&](admin::QmgrAdmin& qm) {
    std::ostringstream out;
    if (a.words.size() == 2) {
      ProcessDefinition p;
      admin::Result r = qm.find_process(a.words[1], &p);
      if (!r.ok) return fail(r.error);
      show_process(out, p, a.has("--json"));
    } else {
      std::vector<ProcessDefinition> all;
      admin::Result r = qm.list_processes(&all);
      if (!r.ok) return fail(r.error);
      show_process_list(out, all, a.has("--json"));
    }
    std::cout << out.str();
    return 0;
  });
}

int run_channel(const Args& a) {
  channel::ChannelOptions o;
  o.source_qmgr = a.words[0];
  o.xmit_queue = a.words[1];
  o.dest_qmgr = a.words[2];
  o.name = o.xmit_queue.substr(0, channel::kChannelNameLength);
  if (auto it = a.options.find("--name"); it != a.options.end()) {
    if (!valid_object_name(it->second) || it->second.size() > channel::kChannelNameLength)
      return fail("--name needs 1 to 20 characters from A-Z a-z 0-9 . _ / %", kUsage);
    o.name = it->second;
  }
  std::int32_t n = 0;
  std::string error;
  if (auto it = a.options.find("--batch"); it != a.options.end()) {
    if (!parse_whole_number("--batch", it->second, 1, 10000, &n, &error)) return fail(error, kUsage);
    o.batch_size = n;
  }
  if (auto it = a.options.find("--wait"); it != a.options.end()) {
    if (!parse_whole_number("--wait", it->second, 0, 86400, &n, &error)) return fail(error, kUsage);
    o.wait = std::chrono::seconds(n);
  }
  for (const auto& q : {o.source_qmgr, o.dest_qmgr, o.xmit_queue})
    if (!valid_object_name(q)) return fail("invalid name '" + q + "'; use 1 to 48 characters from A-Z a-z 0-9 . _ / %", kUsage);
  if (o.source_qmgr == o.dest_qmgr) return fail("a channel joins two different queue managers", kUsage);
  channel::ChannelReport r = channel::run_channel(o);
  if (!r.ok) return fail("channel " + o.name + " stopped: " + r.error);
  std::cout << "channel " << o.name << ": moved " << r.moved << " message(s)";
  if (r.dead_lettered > 0) std::cout << ", " << r.dead_lettered << " to the dead-letter queue";
  if (r.in_doubt_removed > 0)
    std::cout << ", removed " << r.in_doubt_removed << " already delivered before an interruption";
  std::cout << "\n";
  return 0;
}

int run_clear(const Args& a) {
  return with_qmgr(a.words[0], [&](admin::QmgrAdmin& qm) {
    int removed = 0;
    admin::Result r = qm.clear_queue(a.words[1], &removed);
    if (!r.ok) return fail(r.error);
    std::cout << "cleared " << removed << " message(s) from " << a.words[1] << "\n";
    return 0;
  });
}

int run_remove(const Args& a) {
  return with_qmgr(a.words[0], [&](admin::QmgrAdmin& qm) {
    admin::Result r = qm.remove_queue(a.words[1], a.has("--purge"));
    if (!r.ok) return fail(r.error);
    std::cout << "removed queue " << a.words[1] << " from " << a.words[0] << "\n";
    return 0;
  });
}

int run_show(const Args& a) {
  const bool json = a.has("--json");
  if (a.words.empty()) {
    show_qmgr_list(std::cout, admin::list_qmgrs(), admin::default_qmgr(), json);
    return 0;
  }
  return with_qmgr(a.words[0], [&](admin::QmgrAdmin& qm) {
    // Build the whole output first: an error must not leave half a table.
    std::ostringstream out;
    if (a.words.size() == 2) {
      QueueDefinition q;
      std::vector<QueueDefinition> all;
      admin::Result r = qm.find_queue(a.words[1], &q);
      if (r.ok) r = qm.list_queues(&all);
      if (!r.ok) return fail(r.error);
      for (const auto& each : all)
        if (each.id == q.id) q = each;
      show_queue(out, q, json);
    } else {
      std::vector<QueueDefinition> queues;
      std::vector<ConnectionInfo> connections;
      admin::Result r = qm.list_queues(&queues);
      if (r.ok) r = qm.list_connections(&connections);
      if (!r.ok) return fail(r.error);
      std::vector<ProcessDefinition> processes;
      r = qm.list_processes(&processes);
      if (!r.ok) return fail(r.error);
      show_qmgr(out, qm.qmgr(), admin::default_qmgr() == a.words[0],
                admin::describe_store(a.words[0]), queues, processes,
                connections.size(), json);
    }
    std::cout << out.str();
    return 0;
  });
}

std::vector<std::string> with_type(std::vector<std::string> options) {
  options.push_back("--type");
  return options;
}

std::vector<std::string> with_help(std::vector<std::string> flags) {
  flags.push_back("--help");
  return flags;
}

const std::vector<Verb>& verbs() {
  static const std::vector<Verb> v = {
      {"create", "kxqm create QM [--url postgresql://...] [--schema NAME] [--description TEXT] [--default]",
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
       {{"--description", "--url", "--schema"}, with_help({"--default"})}, 1, 1, run_create},
      {"attach", "kxqm attach QM --url postgresql://... [--schema NAME] [--default]",
       "Makes queue manager QM, created on another machine in a PostgreSQL\n"
       "database, known on this one: programs here can then connect to it.\n"
       "  --url URL              the database (no password in it; see create)\n"
       "  --schema NAME          its schema, if it was created with --schema\n"
       "  --default              make it the default queue manager\n",
       {{"--url", "--schema"}, with_help({"--default"})}, 1, 1, run_attach},
      {"detach", "kxqm detach QM",
       "Forgets queue manager QM on this machine; it stays in its database for\n"
       "every other machine (use delete to remove it for all).\n",
       {{}, with_help({})}, 1, 1, run_detach},
      {"delete", "kxqm delete QM [--force]",
       "Deletes queue manager QM with all its queues and messages; one in a\n"
       "PostgreSQL database goes for every machine (its schema is dropped).\n"
       "  --force                delete it even while applications are connected\n",
       {{}, with_help({"--force"})}, 1, 1, run_delete},
      {"default", "kxqm default [QM]",
       "Shows the default queue manager, or makes QM the default.  Programs that\n"
       "connect with a blank name reach the default queue manager.\n",
       {{}, with_help({})}, 0, 1, run_default},
      {"define", "kxqm define QM QUEUE [--type local|model|alias|remote] [options]",
       "Defines queue QUEUE on QM: a local queue, a model queue (from which\n"
       "programs make dynamic queues; --model says the same), an alias queue\n"
       "(needs --base) or a remote queue (needs --remote-queue and --remote-qmgr).\n"
       "Options:\n",
       {with_type(queue_option_names()), with_help({"--model"})}, 2, 2, run_define},
      {"alter", "kxqm alter QM QUEUE options",
       "Changes attributes of queue QUEUE on QM.  Options:\n",
       {queue_option_names(), with_help({})}, 2, 2, run_alter},
      {"alter-qmgr", "kxqm alter-qmgr QM options",
       "Changes attributes of queue manager QM.  Options:\n",
       {qmgr_option_names(), with_help({})}, 1, 1, run_alter_qmgr},
      {"define-process", "kxqm define-process QM PROCESS [options]",
       "Defines process PROCESS on QM: the application that a trigger monitor\n"
       "starts for a triggered queue.  Options:\n",
       {process_option_names(), with_help({})}, 2, 2, run_define_process},
      {"alter-process", "kxqm alter-process QM PROCESS options",
       "Changes process definition PROCESS on QM.  Options:\n",
       {process_option_names(), with_help({})}, 2, 2, run_alter_process},
      {"remove-process", "kxqm remove-process QM PROCESS",
       "Removes process definition PROCESS from QM.\n",
       {{}, with_help({})}, 2, 2, run_remove_process},
      {"show-process", "kxqm show-process QM [PROCESS] [--json]",
       "Lists the process definitions of QM, or shows one.\n"
       "  --json                 print JSON for scripts\n",
       {{}, with_help({"--json"})}, 1, 2, run_show_process},
      {"channel", "kxqm channel QM XMITQ TOQM [--name NAME] [--batch N] [--wait SECONDS]",
       "Moves the messages of transmission queue XMITQ on QM to their destination\n"
       "queues on queue manager TOQM, each exactly once, even when interrupted\n"
       "(run it again to finish).  A message that cannot be put on its destination\n"
       "goes to TOQM's dead-letter queue with a header saying why; if that fails\n"
       "too, the channel stops and the message stays on XMITQ.  Ends when XMITQ is\n"
       "empty; exit status 1 when the channel had to stop.\n"
       "  --name NAME            the channel's name (default: XMITQ, cut to 20 characters)\n"
       "  --batch N              messages per unit of work (1-10000, default 50)\n"
       "  --wait SECONDS         wait this long for more messages before ending (default 0)\n",
       {{"--name", "--batch", "--wait"}, with_help({})}, 3, 3, run_channel},
      {"show", "kxqm show [QM [QUEUE]] [--json]",
       "Lists the queue managers, shows QM with a table of its queues, or shows\n"
       "one queue with all its attributes.\n"
       "  --json                 print JSON for scripts\n",
       {{}, with_help({"--json"})}, 0, 2, run_show},
      {"clear", "kxqm clear QM QUEUE",
       "Removes every message from QUEUE.  Refused while the queue is open for\n"
       "input or output or holds uncommitted messages.\n",
       {{}, with_help({})}, 2, 2, run_clear},
      {"remove", "kxqm remove QM QUEUE [--purge]",
       "Removes queue QUEUE from QM.  Refused while it is open; a queue holding\n"
       "messages needs --purge.\n"
       "  --purge                remove it with its messages\n",
       {{}, with_help({"--purge"})}, 2, 2, run_remove},
  };
  return v;
}

void general_help(std::ostream& out) {
  out << "kxqm: administers queue managers and their queues.\n\nCommands:\n";
  for (const auto& v : verbs()) out << "  " << v.usage << "\n";
  out << "\nEvery command takes --help.  " << home_note();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return fail("no command given; run 'kxqm --help' for the list", kUsage);
  std::string name = argv[1];
  if (name == "--help" || name == "-h" || name == "help") {
    general_help(std::cout);
    return 0;
  }
  for (const auto& v : verbs()) {
    if (name != v.name) continue;
    Args args;
    std::string error;
    if (!parse_args(argc, argv, 2, v.options, &args, &error)) return fail(error, kUsage);
    if (args.has("--help")) {
      std::cout << "usage: " << v.usage << "\n\n" << v.help;
      if (name == "define" || name == "alter") std::cout << kQueueOptionsHelp;
      if (name == "alter-qmgr") std::cout << kQmgrOptionsHelp;
      if (name == "define-process" || name == "alter-process") std::cout << kProcessOptionsHelp;
      return 0;
    }
    if (args.words.size() < v.min_words || args.words.size() > v.max_words)
      return fail("usage: " + std::string(v.usage), kUsage);
    return v.run(args);
  }
  return fail("unknown command '" + name + "'; run 'kxqm --help' for the list", kUsage);
}

}  // namespace kxqm::tool

int main(int argc, char** argv) { return kxqm::tool::main(argc, argv); }
