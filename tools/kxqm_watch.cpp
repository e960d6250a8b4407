// kxqm_watch.cpp: `kxqm watch`: the depths of a queue manager's local
// queues, read again every interval.  On a terminal the screen is cleared
// and the table drawn anew each time; otherwise every refresh is printed
// after the last, with its time, or as one JSON object per line.  Ends
// after --count refreshes or on Ctrl-C (SIGINT) or SIGTERM, with status 0.
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <sstream>
#include <thread>

#include "admin/admin.h"
#include "engine/defaults.h"
#include "kxic.h"
#include "kxqm_json.h"
#include "kxqm_status.h"
#include "kxqm_stop_signals.h"
#include "kxqm_table.h"
#include "kxqm_verbs.h"

namespace kxqm::tool {

namespace {

// Sleeps for ms, waking early when a stop signal came.
void pause_unless_stopped(std::int64_t ms) {
  // The steady clock is used so that setting the system time cannot stretch or cut short the wait.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!stop_signal() && std::chrono::steady_clock::now() < until) {
    // Sleeping in slices of at most 50 ms bounds how long a stop signal goes unnoticed. If the
    // deadline passes between the loop test and this line, left is negative and sleep_for returns
    // at once.
    auto left = until - std::chrono::steady_clock::now();
    std::this_thread::sleep_for(
        std::min<std::chrono::steady_clock::duration>(left, std::chrono::milliseconds(50)));
  }
}

// The local time now, as "2024-05-01 12:00:00".
std::string local_time() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char buf[64];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
  return buf;
}

// Wall clock time, unlike the steady clock used for waiting, because depth_json turns it into a
// timestamp.
std::int64_t now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// One row of the watch: what a local queue holds and who has it open.
struct QueueDepth {
  std::string name;
  // Being dynamic takes precedence over transmission here, so usage and definition are kept apart
  // to preserve both facts for the JSON.
  std::string type;        // the table's TYPE: local, transmission, dynamic or temporary
  std::string usage;       // as kxqm show says: normal or transmission
  std::string definition;  // predefined, permanent-dynamic or temporary-dynamic
  std::int64_t depth;
  std::int64_t max_depth;
  int percent;
  std::int64_t open_input;
  std::int64_t open_output;
  std::int64_t uncommitted;
};

std::vector<QueueDepth> depths(const std::vector<QueueDefinition>& queues) {
  std::vector<QueueDepth> out;
  for (const auto& q : queues) {
    // Only local queues go on, which is what lets depth_json write the type "local" for each row.
    if (q.get(QueueInt::kQueueType) != KXQT_LOCAL) continue;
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
    // Integer division rounds down: 3 messages of at most 8 give 37, and 999 of 1000 give 99, so
    // 100 means really full. The clamp holds a depth above the maximum at 100, and a maximum of 0
    // gives 0 instead of a division by zero.
    const int percent =
        max > 0 ? static_cast<int>(std::clamp<std::int64_t>(depth * 100 / max, 0, 100)) : 0;
    out.push_back({q.name, type, transmission ? "transmission" : "normal", definition, depth, max,
                   percent, q.open_input_count, q.open_output_count, q.uncommitted_count});
  }
  return out;
}

// "[###.......]  30%": ten marks, one per tenth full.
std::string full_bar(int percent) {
  // percent must lie within 0 to 100, as depths ensures; above 109 the count of dots would go
  // negative. 37 gives three marks and seven dots, and 7 gives no mark at all.
  const int marks = percent / 10;
  std::string pct = std::to_string(percent) + "%";
  std::string bar = "[";
  bar.append(marks, '#').append(10 - marks, '.').append("] ");
  // Padding the figure to four characters, the length of "100%", keeps the bars equally long.
  bar.append(4 - std::min<std::size_t>(4, pct.size()), ' ');
  return bar + pct;
}

void print_depth_table(std::ostream& out, const std::vector<QueueDepth>& rows) {
  const std::vector<Column> columns = {{"QUEUE", false},   {"TYPE", false},      {"DEPTH", true},
                                       {"MAXDEPTH", true}, {"FULL", false},      {"IN", true},
                                       {"OUT", true},      {"UNCOMMITTED", true}};
  std::vector<std::vector<std::string>> cells;
  // The cells must follow the order of the columns above, since only their position ties them
  // together.
  for (const auto& r : rows)
    cells.push_back({r.name, r.type, std::to_string(r.depth), std::to_string(r.max_depth),
                     full_bar(r.percent), std::to_string(r.open_input),
                     std::to_string(r.open_output), std::to_string(r.uncommitted)});
  print_table(out, columns, cells);
}

std::string depth_json(const std::string& qmgr, const std::vector<QueueDepth>& rows) {
  Json frame = {{"time", iso_utc(now_ms())}, {"qmgr", qmgr}, {"queues", Json::array()}};
  for (const auto& r : rows)
    frame["queues"].push_back({{"name", r.name},
                               {"type", "local"},
                               {"usage", r.usage},
                               {"definition", r.definition},
                               {"depth", r.depth},
                               {"max_depth", r.max_depth},
                               {"percent_full", r.percent},
                               {"open_input", r.open_input},
                               {"open_output", r.open_output},
                               {"uncommitted", r.uncommitted}});
  return json_text(frame);
}

std::string seconds_text(std::int64_t ms) {
  std::ostringstream s;
  // The stream drops trailing zeros, so 2000 gives "2s" and 1500 gives "1.5s".
  s << static_cast<double>(ms) / 1000.0 << "s";
  return s.str();
}

}  // namespace

int run_watch(const Args& a) {
  const std::string& qmgr = a.words[0];
  std::string error;
  std::int64_t interval_ms = 2000;
  // A negative count means no limit; --count accepts nothing below 1, so the two cannot be
  // confused.
  long count = -1;
  if (auto it = a.options.find("--interval"); it != a.options.end())
    if (!parse_seconds("--interval", it->second, 100, 3600 * 1000, &interval_ms, &error))
      return fail(error, kUsage);
  if (auto it = a.options.find("--count"); it != a.options.end()) {
    std::int32_t n = 0;
    if (!parse_whole_number("--count", it->second, 1, kMaxDepthLimit, &n, &error))
      return fail(error, kUsage);
    count = n;
  }
  const bool json = a.has("--json");
  const bool terminal = !json && isatty(STDOUT_FILENO) == 1;

  std::unique_ptr<admin::QmgrAdmin> qm;
  admin::Result r = admin::QmgrAdmin::open(qmgr, &qm);
  if (!r.ok) return fail(r.error);
  // The signals are caught before the cursor is hidden, so that Ctrl-C ends the loop and the line
  // that shows the cursor again still runs.
  catch_stop_signals();
  if (terminal) std::cout << "\x1b[?25l";  // no cursor blinking over the table
  int status = 0;
  for (long shown = 0; !stop_signal() && (count < 0 || shown < count); ++shown) {
    // Waiting at the top of each round but the first means the first table appears at once and
    // nothing is waited for after the last. Three refreshes at 2000 ms take about four seconds.
    if (shown > 0) {
      pause_unless_stopped(interval_ms);
      if (stop_signal()) break;
    }
    std::vector<QueueDefinition> queues;
    r = qm->list_queues(&queues);
    if (!r.ok) {
      // Failures inside the loop break instead of returning, so the cursor is restored on this
      // path too.
      status = fail(r.error);
      break;
    }
    const std::vector<QueueDepth> rows = depths(queues);
    // The whole refresh is put together in memory and written in one go, so the cleared screen is
    // not left waiting while the table is built.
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
    // The flush just before brings a failed write to light here, which ends the watch instead of
    // letting it run on with nowhere to print.
    if (!std::cout) {
      status = fail("cannot write to standard output");
      break;
    }
  }
  if (terminal) std::cout << "\x1b[?25h" << std::flush;
  return status;
}

}  // namespace kxqm::tool
