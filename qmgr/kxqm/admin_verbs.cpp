// admin_verbs.cpp: the administrative commands of kxqm: queue
// managers (create, attach, detach, delete, default, alter-qmgr, show),
// queues (define, alter, clear, remove), process definitions and channels.
// Each checks its command line, does its work through the admin API or the
// channel runner, and prints one line of result or a table.
#include <functional>
#include <iostream>
#include <sstream>

#include "admin/admin.h"
#include "attribute_options.h"
#include "channel/channel.h"
#include "engine/clock.h"
#include "engine/defaults.h"
#include "engine/names.h"
#include "json.h"
#include "message_text.h"
#include "monitor.h"
#include "progress.h"
#include "show.h"
#include "status.h"
#include "stop_signals.h"
#include "verbs.h"

namespace kxqm::tool {

namespace {

// Opens the queue manager for one command and returns the body's status as the command's own. The
// body does not run when the open fails, and the handle is gone once with_qmgr returns, so a body
// must not keep the reference.
int with_qmgr(const std::string& name, const std::function<int(admin::QmgrAdmin&)>& body) {
  std::unique_ptr<admin::QmgrAdmin> qm;
  admin::Result r = admin::QmgrAdmin::open(name, &qm);
  if (!r.ok) return fail(r.error);
  return body(*qm);
}

// The queue managers known here, less those deleted from their database
// on another machine, each of which gets a note on standard error.
admin::Result existing_qmgrs(std::vector<std::string>* names) {
  std::vector<std::string> known;
  admin::Result r = admin::list_qmgrs(&known);
  if (!r.ok) return r;
  for (const auto& n : known) {
    // Only the answer kDeleted drops a name; with any other answer the queue manager stays in the
    // list.
    if (admin::qmgr_presence(n) == admin::Presence::kDeleted) {
      std::cerr << "kxqm: note: queue manager '" << printable(n)
                << "' was deleted from its database on another machine; 'kxqm detach "
                << printable(n) << "' forgets it here\n";
      continue;
    }
    names->push_back(n);
  }
  return r;
}

}  // namespace

int run_create(const Args& a) {
  if (a.has("--schema") && !a.has("--url")) return fail("--schema goes with --url", kUsage);
  admin::Result r = admin::create_qmgr(a.words[0], a.text("--description"),
                                       {a.text("--url"), a.text("--schema")});
  if (!r.ok) return fail(r.error);
  if (a.has("--default")) {
    // The queue manager exists by now: when only this step fails, the command reports the error
    // and leaves the new queue manager in place.
    r = admin::set_default_qmgr(a.words[0]);
    if (!r.ok) return fail(r.error);
  }
  std::cout << "created queue manager " << a.words[0] << "\n";
  return 0;
}

int run_attach(const Args& a) {
  if (!a.has("--url")) return fail("attach needs --url postgresql://...", kUsage);
  admin::Result r = admin::attach_qmgr(a.words[0], {a.text("--url"), a.text("--schema")});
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
  // Without a name the command only reads the setting. Having no default takes the failure path,
  // so a script can tell it from a name on standard output.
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

int run_define(const Args& a) {
  std::vector<QueueIntChange> ints;
  std::vector<QueueTextChange> texts;
  queue_changes(a, &ints, &texts);
  // The type given with --type wins; --model only decides what is assumed when --type is absent.
  const std::int64_t type = a.number("--type", a.has("--model") ? KXQT_MODEL : KXQT_LOCAL);
  // Alias and remote queues have no starting definition of their own: they begin as a local queue
  // and get their type in the next step.
  QueueDefinition q =
      type == KXQT_MODEL ? default_model_queue(a.words[1]) : default_local_queue(a.words[1]);
  if (type == KXQT_ALIAS || type == KXQT_REMOTE)
    q.set(QueueInt::kQueueType, static_cast<std::int32_t>(type));
  // The command line's values go on after the defaults so that they replace them.
  for (const auto& c : ints) q.set(c.attribute, c.value);
  for (const auto& c : texts) q.set_text(c.attribute, c.value);
  // Options that do not go together are the command line's fault.
  if (std::string problem = admin::check_queue_definition(q); !problem.empty())
    return fail(problem, kUsage);
  // The definition is complete and checked by now, so a faulty command line fails without opening
  // the queue manager.
  return with_qmgr(a.words[0], [&](admin::QmgrAdmin& qm) {
    admin::Result r = qm.define_queue(q);
    if (!r.ok) return fail(r.error);
    std::cout << "defined queue " << a.words[1] << " on " << a.words[0] << "\n";
    return 0;
  });
}

int run_alter(const Args& a) {
  std::vector<QueueIntChange> ints;
  std::vector<QueueTextChange> texts;
  queue_changes(a, &ints, &texts);
  // Checked ahead of with_qmgr, so a command that changes nothing does not open the queue manager.
  if (ints.empty() && texts.empty())
    return fail("nothing to change; see 'kxqm alter --help'", kUsage);
  return with_qmgr(a.words[0], [&](admin::QmgrAdmin& qm) {
    admin::Result r = qm.alter_queue(a.words[1], ints, texts);
    if (!r.ok) return fail(r.error);
    std::cout << "altered queue " << a.words[1] << " on " << a.words[0] << "\n";
    return 0;
  });
}

int run_alter_qmgr(const Args& a) {
  return with_qmgr(a.words[0], [&](admin::QmgrAdmin& qm) {
    // The edit starts from a copy of the present definition, so whatever qmgr_changes leaves alone
    // goes back to alter_qmgr with the value it had.
    QmgrDefinition changed = qm.qmgr();
    if (!qmgr_changes(a, &changed))
      return fail("nothing to change; see 'kxqm alter-qmgr --help'", kUsage);
    admin::Result r = qm.alter_qmgr(changed);
    if (!r.ok) return fail(r.error);
    std::cout << "altered queue manager " << a.words[0] << "\n";
    return 0;
  });
}

int run_define_process(const Args& a) {
  ProcessDefinition p = default_process(a.words[1]);
  // Whether anything changed does not matter here: a process may be defined from the defaults
  // alone, while run_alter_process refuses a command without changes.
  process_changes(a, &p);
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
    // The stored definition is read first because process_changes edits it in place; starting from
    // an empty one would wipe the attributes the command line does not name.
    admin::Result r = qm.find_process(a.words[1], &p);
    if (!r.ok) return fail(r.error);
    if (!process_changes(a, &p))
      return fail("nothing to change; see 'kxqm alter-process --help'", kUsage);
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
  if (a.has("--names") && (a.has("--json") || a.words.size() != 1))
    return fail("--names goes with a queue manager alone: kxqm show-process QM --names", kUsage);
  return with_qmgr(a.words[0], [&](admin::QmgrAdmin& qm) {
    // Output is gathered here and printed only at the end, so a failing call leaves nothing on
    // standard output.
    std::ostringstream out;
    if (a.has("--names")) {
      std::vector<ProcessDefinition> all;
      admin::Result r = qm.list_processes(&all);
      if (!r.ok) return fail(r.error);
      for (const auto& p : all) out << p.name << "\n";
    } else if (a.words.size() == 2) {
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

namespace {

// Counts other than the moved one appear only when above zero: 5 moved and 1 dead-lettered give
// "moved 5 message(s), 1 to the dead-letter queue". A single run and the end of a continuous one
// both print through here.
void print_moved(const std::string& name, const channel::ChannelReport& r) {
  std::cout << "channel " << name << ": moved " << r.moved << " message(s)";
  if (r.dead_lettered > 0) std::cout << ", " << r.dead_lettered << " to the dead-letter queue";
  if (r.discarded > 0) std::cout << ", " << r.discarded << " undeliverable and discarded";
  if (r.in_doubt_removed > 0)
    std::cout << ", removed " << r.in_doubt_removed << " already delivered before an interruption";
  std::cout << "\n";
}

// A channel run as a service: it waits for messages for as long as it
// runs; when it has to stop (a queue manager out of reach, a message that
// can go nowhere) it says why and starts again after retry_ms.  SIGINT or
// SIGTERM end it with status 0 after the batch under way.
int run_continuous_channel(channel::ChannelOptions o, std::int64_t retry_ms) {
  // The signals must be caught before the loop first asks stop_signal(). The options are this
  // function's own copy, so the hooks set below do not reach the caller's.
  catch_stop_signals();
  o.stop_requested = [] { return stop_signal() != 0; };
  o.wait = std::chrono::hours(24);  // then it simply waits again
  channel::ChannelReport total;
  // Shared with the progress callback below: the loop sets it after a failed run, and the first
  // progress call of a later run clears it, so a recovery is announced once and not with each
  // batch.
  bool failing = false;
  // A service's output is a log, not a terminal: no progress line, but a
  // word when the channel moves messages again after a failure.
  o.progress = [&](const channel::ChannelReport&, std::int64_t) {
    if (!failing) return;
    std::cerr << "kxqm: channel " << o.name << " is moving messages again\n" << std::flush;
    failing = false;
  };
  while (stop_signal() == 0) {
    const channel::ChannelReport r = channel::run_channel(o);
    // Each run reports only its own counts, so they are added before any test that may leave the
    // loop. A run that moved 3 messages and then failed, followed by one that moved 4, ends in a
    // total of 7.
    total.moved += r.moved;
    total.dead_lettered += r.dead_lettered;
    total.discarded += r.discarded;
    total.in_doubt_removed += r.in_doubt_removed;
    // The signal is asked for as well as the report: a run that fails just as a stop comes in must
    // end the service, not announce a restart that will not happen.
    if (r.stopped_on_request || stop_signal() != 0) break;
    // A run that ends well without a stop, as when its 24 hours of waiting are over, skips this
    // block and the loop starts the next one at once.
    if (!r.ok) {
      // Dividing by 1000.0 keeps the fraction: 1500 ms is shown as 1.5 s.
      std::cerr << "kxqm: channel " << o.name << " stopped: " << printable(r.error)
                << "; starting it again in " << retry_ms / 1000.0 << " s\n"
                << std::flush;
      failing = true;
      // A stop signal cuts the pause short, and leaving by break still prints the total.
      if (sleep_unless_stopped(retry_ms)) break;
      continue;
    }
  }
  print_moved(o.name, total);
  return 0;
}

}  // namespace

int run_channel(const Args& a) {
  channel::ChannelOptions o;
  o.source_qmgr = a.words[0];
  o.xmit_queue = a.words[1];
  o.dest_qmgr = a.words[2];
  // A queue name can be longer than a channel name, so the default is cut to kChannelNameLength
  // characters. Two transmission queues that agree in those characters get the same default;
  // --name tells them apart.
  o.name = o.xmit_queue.substr(0, channel::kChannelNameLength);
  if (a.has("--name")) o.name = a.text("--name");
  // The option's present value serves as the fallback, so without --batch the default of
  // ChannelOptions stands.
  o.batch_size = static_cast<int>(a.number("--batch", o.batch_size));
  if (a.has("--wait")) o.wait = std::chrono::seconds(a.number("--wait", 0));
  for (const auto& q : {o.source_qmgr, o.dest_qmgr, o.xmit_queue})
    if (!valid_object_name(q))
      return fail("invalid name '" + q + "'; use 1 to 48 characters from A-Z a-z 0-9 . _ / %",
                  kUsage);
  if (o.source_qmgr == o.dest_qmgr)
    return fail("a channel joins two different queue managers", kUsage);
  // The callback refers to progress and o in this frame, so both must outlive the run that calls
  // it.
  ProgressLine progress = ProgressLine::on_stderr();
  o.progress = [&](const channel::ChannelReport& so_far, std::int64_t left) {
    std::string text =
        "channel " + o.name + ": moved " + std::to_string(so_far.moved) + " message(s)";
    // A negative number left is not shown, only the count moved so far.
    if (left >= 0) text += ", " + std::to_string(left) + " left";
    progress.show(text);
  };
  if (a.has("--retry") && !a.has("--continuous"))
    return fail("--retry goes with --continuous", kUsage);
  if (a.has("--continuous")) {
    if (a.has("--wait")) return fail("--continuous waits for ever; leave out --wait", kUsage);
    // The retry time is passed on in milliseconds; without --retry it is 10000, ten seconds. The
    // service replaces the progress callback set above with its own.
    return run_continuous_channel(o, a.number("--retry", 10000));
  }
  // Only a run that waits takes over the stop signals. Without --wait, or with --wait 0,
  // stop_requested is not set here and the signals are left as they were.
  if (o.wait.count() > 0) {
    catch_stop_signals();
    o.stop_requested = [] { return stop_signal() != 0; };
  }
  channel::ChannelReport r = channel::run_channel(o);
  // The progress line is wiped before the result or the error is printed, so that neither ends up
  // behind it on a terminal.
  progress.clear();
  if (!r.ok) return fail("channel " + o.name + " stopped: " + r.error);
  print_moved(o.name, r);
  // A run ended by a signal is not a failed one: it prints what it moved first, and then the
  // returned status tells the caller of the stop.
  if (r.stopped_on_request)
    return fail("channel " + o.name + " stopped by " + stop_signal_name(), stopped_status());
  return 0;
}

int run_clear(const Args& a) {
  return with_qmgr(a.words[0], [&](admin::QmgrAdmin& qm) {
    int removed = 0;
    ProgressLine progress = ProgressLine::on_stderr();
    auto show_progress = [&](std::int64_t gone, std::int64_t total) {
      progress.show(count_progress("cleared", gone, total));
    };
    admin::Result r = qm.clear_queue(a.words[1], &removed, show_progress);
    // Cleared on success and failure alike, before either message. The number printed below comes
    // from removed, not from the last progress call.
    progress.clear();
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
  if (a.has("--connections") && a.words.size() != 1)
    return fail("--connections goes with a queue manager alone: kxqm show QM --connections",
                kUsage);
  const bool names = a.has("--names");
  if (names && (json || a.has("--connections") || a.words.size() > 1))
    return fail("--names lists queue managers or one's queues: kxqm show [QM] --names", kUsage);
  if (a.words.empty()) {
    std::vector<std::string> known;
    // Notes about deleted queue managers go to standard error, so the output of --names stays one
    // name a line.
    if (admin::Result r = existing_qmgrs(&known); !r.ok) return fail(r.error);
    if (names) {
      for (const auto& n : known) std::cout << n << "\n";
      return 0;
    }
    show_qmgr_list(std::cout, known, admin::default_qmgr(), json);
    return 0;
  }
  return with_qmgr(a.words[0], [&](admin::QmgrAdmin& qm) {
    // Build the whole output first: an error must not leave half a table.
    std::ostringstream out;
    if (names) {
      std::vector<QueueDefinition> queues;
      admin::Result r = qm.list_queues(&queues);
      if (!r.ok) return fail(r.error);
      for (const auto& q : queues) out << q.name << "\n";
    } else if (a.has("--connections")) {
      std::vector<ConnectionInfo> connections;
      admin::Result r = qm.list_connections(&connections);
      if (!r.ok) return fail(r.error);
      show_connections(out, connections, json);
    } else if (a.words.size() == 2) {
      QueueDefinition q;
      std::vector<QueueDefinition> all;
      admin::Result r = qm.find_queue(a.words[1], &q);
      // The list is read only when the queue was found, so r keeps the first failure and one test
      // covers both calls.
      if (r.ok) r = qm.list_queues(&all);
      if (!r.ok) return fail(r.error);
      // The list's entry with the same id replaces what find_queue gave, so the list's values are
      // shown. If the queue is no longer in the list, the first answer stays.
      for (const auto& each : all)
        if (each.id == q.id) q = each;
      std::optional<Activity> activity;
      // The monitor is read for local queues only; for other types activity stays empty and
      // show_queue gets a null pointer.
      if (q.get(QueueInt::kQueueType) == KXQT_LOCAL) {
        admin::QueueMonitor m;
        r = qm.read_monitor(q.id, &m);
        if (!r.ok) return fail(r.error);
        // The creation date and time are kept as text, so they are turned into milliseconds before
        // being passed along with the present time.
        activity = activity_since_reset(
            m, local_epoch_ms(q.text(QueueText::kCreationDate), q.text(QueueText::kCreationTime)),
            kxqm::now_ms());
      }
      show_queue(out, q, activity ? &*activity : nullptr, json);
    } else {
      std::vector<QueueDefinition> queues;
      std::vector<ConnectionInfo> connections;
      // Again each call depends on the one before it, so the error reported is the first that
      // occurred.
      admin::Result r = qm.list_queues(&queues);
      if (r.ok) r = qm.list_connections(&connections);
      if (!r.ok) return fail(r.error);
      std::vector<ProcessDefinition> processes;
      r = qm.list_processes(&processes);
      if (!r.ok) return fail(r.error);
      // The queue manager counts as the default when its name equals the one given on the command
      // line. Of the connections only their number is passed on; --connections lists them.
      show_qmgr(out, qm.qmgr(), admin::default_qmgr() == a.words[0],
                admin::describe_store(a.words[0]), queues, processes, connections.size(), json);
    }
    std::cout << out.str();
    return 0;
  });
}

}  // namespace kxqm::tool
