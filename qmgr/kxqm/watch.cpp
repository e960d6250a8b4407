// watch.cpp: `kxqm watch`: the depths of a queue manager's local
// queues, read again every interval.  On a terminal the screen is cleared
// and the table drawn anew each time; otherwise every refresh is printed
// after the last, with its time, or as one JSON object per line.  Ends
// after --count refreshes or on Ctrl-C (SIGINT) or SIGTERM, with status 0.
#include <fnmatch.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <map>
#include <sstream>
#include <thread>

#include "admin/admin.h"
#include "engine/clock.h"
#include "engine/defaults.h"
#include "json.h"
#include "kxic.h"
#include "monitor.h"
#include "status.h"
#include "stop_signals.h"
#include "table.h"
#include "verbs.h"

namespace kxqm::tool {

namespace {

// The local time now, as "2024-05-01 12:00:00".
std::string local_time() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char buf[64];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
  return buf;
}

// One row of the watch: what a local queue holds and who has it open.
struct QueueDepth {
  std::string name;
  std::string type;        // the table's TYPE: local, transmission, dynamic or temporary
  std::string usage;       // as kxqm show says: normal or transmission
  std::string definition;  // predefined, permanent-dynamic or temporary-dynamic
  std::int64_t depth;
  std::int64_t max_depth;
  int percent;
  std::int64_t open_input;
  std::int64_t open_output;
  std::int64_t uncommitted;
  std::int64_t id;
  std::int64_t created_ms;
  Activity activity;  // filled in by read_activity
};

// Whether name matches one of the comma-separated shell patterns ("" matches all).
bool wanted(const std::string& name, const std::string& patterns) {
  if (patterns.empty()) return true;
  std::size_t at = 0;
  while (at <= patterns.size()) {
    std::size_t comma = patterns.find(',', at);
    if (comma == std::string::npos) comma = patterns.size();
    const std::string pattern = patterns.substr(at, comma - at);
    if (!pattern.empty() && fnmatch(pattern.c_str(), name.c_str(), 0) == 0) return true;
    at = comma + 1;
  }
  return false;
}

// The counters of each queue at the last refresh, for the rates.
struct Reading {
  admin::QueueMonitor monitor;
  std::int64_t at_ms = 0;
};
using Readings = std::map<std::int64_t, Reading>;

// Reads each row's activity; rates over the time since the last reading
// (none at the first).
admin::Result read_activity(admin::QmgrAdmin& qm, std::vector<QueueDepth>* rows,
                            Readings* readings) {
  Readings now;
  for (auto& row : *rows) {
    admin::QueueMonitor m;
    admin::Result r = qm.read_monitor(row.id, &m);
    if (!r.ok) return r;
    const std::int64_t at = kxqm::now_ms();
    auto before = readings->find(row.id);
    if (before == readings->end()) {
      row.activity = activity_since_reset(m, row.created_ms, at);
      row.activity.put_rate.reset();
      row.activity.got_rate.reset();
    } else {
      row.activity =
          activity_between(before->second.monitor, before->second.at_ms, m, row.created_ms, at);
    }
    now[row.id] = {m, at};
  }
  *readings = std::move(now);
  return admin::Result::success();
}

std::vector<QueueDepth> depths(const std::vector<QueueDefinition>& queues,
                               const std::string& patterns) {
  std::vector<QueueDepth> out;
  for (const auto& q : queues) {
    if (q.get(QueueInt::kQueueType) != KXQT_LOCAL || !wanted(q.name, patterns)) continue;
    const bool transmission = q.get(QueueInt::kUsage) == KXUS_TRANSMISSION;
    std::string type = transmission ? "transmission" : "local";
    std::string definition = "predefined";
    if (q.get(QueueInt::kDefinitionType) == KXQDT_PERMANENT_DYNAMIC) {
      type = "dynamic";
      definition = "permanent-dynamic";
    }
    if (q.get(QueueInt::kDefinitionType) == KXQDT_TEMPORARY_DYNAMIC) {
      type = "temporary";
      definition = "temporary-dynamic";
    }
    const std::int64_t max = q.get(QueueInt::kMaxDepth);
    const std::int64_t depth = q.current_depth;
    // Above 100 when a backout brought messages back to a queue that
    // others had filled meanwhile: shown as it is.
    const int percent =
        max > 0 ? static_cast<int>(std::clamp<std::int64_t>(depth * 100 / max, 0, 1000000)) : 0;
    out.push_back(
        {q.name, type, transmission ? "transmission" : "normal", definition, depth, max, percent,
         q.open_input_count, q.open_output_count, q.uncommitted_count, q.id,
         local_epoch_ms(q.text(QueueText::kCreationDate), q.text(QueueText::kCreationTime)),
         Activity{}});
  }
  return out;
}

// "[###.......]  30%": ten marks, one per tenth full (all ten when over).
std::string full_bar(int percent) {
  const int marks = std::min(percent / 10, 10);
  std::string pct = std::to_string(percent) + "%";
  std::string bar = "[";
  bar.append(marks, '#').append(10 - marks, '.').append("] ");
  bar.append(4 - std::min<std::size_t>(4, pct.size()), ' ');
  return bar + pct;
}

void print_depth_table(std::ostream& out, const std::vector<QueueDepth>& rows) {
  // IN and OUT: handles open for input and output; PUT and GOT: messages
  // since the counters were reset; PUT/S and GOT/S: per second since the
  // last refresh; OLDEST: how long the oldest message has waited.
  const std::vector<Column> columns = {
      {"QUEUE", false}, {"TYPE", false}, {"DEPTH", true},       {"MAXDEPTH", true}, {"FULL", false},
      {"IN", true},     {"OUT", true},   {"UNCOMMITTED", true}, {"PUT", true},      {"GOT", true},
      {"PUT/S", true},  {"GOT/S", true}, {"OLDEST", true}};
  std::vector<std::vector<std::string>> cells;
  for (const auto& r : rows)
    cells.push_back({r.name, r.type, std::to_string(r.depth), std::to_string(r.max_depth),
                     full_bar(r.percent), std::to_string(r.open_input),
                     std::to_string(r.open_output), std::to_string(r.uncommitted),
                     std::to_string(r.activity.put), std::to_string(r.activity.got),
                     rate_text(r.activity.put_rate), rate_text(r.activity.got_rate),
                     r.activity.oldest_age_ms ? age_text(*r.activity.oldest_age_ms) : "-"});
  print_table(out, columns, cells);
}

std::string depth_json(const std::string& qmgr, const std::vector<QueueDepth>& rows) {
  Json frame = {{"time", iso_utc(kxqm::now_ms())}, {"qmgr", qmgr}, {"queues", Json::array()}};
  auto optional = [](const auto& v) { return v ? Json(*v) : Json(nullptr); };
  for (const auto& r : rows) {
    const Activity& a = r.activity;
    frame["queues"].push_back(
        {{"name", r.name},
         {"type", "local"},
         {"usage", r.usage},
         {"definition", r.definition},
         {"depth", r.depth},
         {"max_depth", r.max_depth},
         {"percent_full", r.percent},
         {"open_input", r.open_input},
         {"open_output", r.open_output},
         {"uncommitted", r.uncommitted},
         {"put_count", a.put},
         {"got_count", a.got},
         {"counted_since", a.counted_since_ms > 0 ? Json(iso_utc(a.counted_since_ms)) : Json()},
         {"put_rate", optional(a.put_rate)},
         {"got_rate", optional(a.got_rate)},
         {"oldest_age_seconds", a.oldest_age_ms ? Json(*a.oldest_age_ms / 1000) : Json(nullptr)}});
  }
  return json_text(frame);
}

std::string seconds_text(std::int64_t ms) {
  std::ostringstream s;
  s << static_cast<double>(ms) / 1000.0 << "s";
  return s.str();
}

}  // namespace

int run_watch(const Args& a) {
  const std::string& qmgr = a.words[0];
  const std::int64_t interval_ms = a.number("--interval", 2000);
  const long count = a.number("--count", -1);
  const bool json = a.has("--json");
  const bool terminal = !json && isatty(STDOUT_FILENO) == 1;
  const std::string patterns = a.text("--queues");

  std::unique_ptr<admin::QmgrAdmin> qm;
  admin::Result r = admin::QmgrAdmin::open(qmgr, &qm);
  if (!r.ok) return fail(r.error);
  catch_stop_signals();
  if (terminal) std::cout << "\x1b[?25l";  // no cursor blinking over the table
  int status = 0;
  Readings readings;
  for (long shown = 0; !stop_signal() && (count < 0 || shown < count); ++shown) {
    if (shown > 0) {
      if (sleep_unless_stopped(interval_ms)) break;
    }
    std::vector<QueueDefinition> queues;
    r = qm->list_queues(&queues);
    if (!r.ok) {
      status = fail(r.error);
      break;
    }
    std::vector<QueueDepth> rows = depths(queues, patterns);
    r = read_activity(*qm, &rows, &readings);
    if (!r.ok) {
      status = fail(r.error);
      break;
    }
    std::ostringstream frame;
    if (json) {
      frame << depth_json(qmgr, rows) << "\n";
    } else if (terminal) {
      frame << "\x1b[H\x1b[2J" << qmgr << "  " << local_time() << "  every "
            << seconds_text(interval_ms) << "; Ctrl-C to stop\n\n";
      print_depth_table(frame, rows);
    } else {
      frame << (shown > 0 ? "\n" : "") << qmgr << " at " << local_time() << "\n";
      print_depth_table(frame, rows);
    }
    std::cout << frame.str() << std::flush;
    if (!std::cout) {
      status = fail("cannot write to standard output");
      break;
    }
  }
  if (terminal) std::cout << "\x1b[?25h" << std::flush;
  return status;
}

}  // namespace kxqm::tool
