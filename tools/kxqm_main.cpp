// kxqm_main.cpp: the kxqm command: creates, deletes and shows queue
// managers and defines, alters, clears and removes their queues.
//
// Exit status 0 on success; otherwise one line on standard error and
// status 1 (the operation failed) or 2 (the command line was wrong).
#include <cstring>
#include <functional>
#include <iostream>
#include <sstream>

#include "admin/admin.h"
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
    "  --trigger-depth N      trigger depth (1-999999999)\n"
    "  --trigger-data TEXT    trigger data (at most 64 characters)\n"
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

int run_create(const Args& a) {
  auto it = a.options.find("--description");
  admin::Result r = admin::create_qmgr(a.words[0], it == a.options.end() ? "" : it->second);
  if (!r.ok) return fail(r.error);
  if (a.has("--default")) {
    r = admin::set_default_qmgr(a.words[0]);
    if (!r.ok) return fail(r.error);
  }
  std::cout << "created queue manager " << a.words[0] << "\n";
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
    QueueDefinition q = a.has("--model") ? default_model_queue(a.words[1]) : default_local_queue(a.words[1]);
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
      show_qmgr(out, qm.qmgr(), admin::default_qmgr() == a.words[0], queues, connections.size(), json);
    }
    std::cout << out.str();
    return 0;
  });
}

std::vector<std::string> with_help(std::vector<std::string> flags) {
  flags.push_back("--help");
  return flags;
}

const std::vector<Verb>& verbs() {
  static const std::vector<Verb> v = {
      {"create", "kxqm create QM [--description TEXT] [--default]",
       "Creates queue manager QM with its system queues.\n"
       "  --description TEXT     description (at most 64 characters)\n"
       "  --default              make it the default queue manager\n",
       {{"--description"}, with_help({"--default"})}, 1, 1, run_create},
      {"delete", "kxqm delete QM [--force]",
       "Deletes queue manager QM with all its queues and messages.\n"
       "  --force                delete it even while applications are connected\n",
       {{}, with_help({"--force"})}, 1, 1, run_delete},
      {"default", "kxqm default [QM]",
       "Shows the default queue manager, or makes QM the default.  Programs that\n"
       "connect with a blank name reach the default queue manager.\n",
       {{}, with_help({})}, 0, 1, run_default},
      {"define", "kxqm define QM QUEUE [options] [--model]",
       "Defines local queue QUEUE on QM (with --model: a model queue, from which\n"
       "programs make dynamic queues).  Options:\n",
       {queue_option_names(), with_help({"--model"})}, 2, 2, run_define},
      {"alter", "kxqm alter QM QUEUE options",
       "Changes attributes of queue QUEUE on QM.  Options:\n",
       {queue_option_names(), with_help({})}, 2, 2, run_alter},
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
