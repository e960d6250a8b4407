// show.cpp: tables and JSON for `kxqm show`.
#include "show.h"

#include <algorithm>
#include <ctime>
#include <utility>

#include "json.h"
#include "kxic.h"
#include "monitor.h"
#include "table.h"

namespace kxqm::tool {

namespace {

// One attribute: its key, the text the tables show, and its JSON value.
struct Row {
  // The key is more than a label: it is the member name in JSON, picked_table finds its columns by
  // it, and show_queue finds its insertion point by it. Renaming one means changing those places
  // too.
  std::string key;
  std::string value;
  // Kept apart from value because the two can differ: a flag is true here but "yes" in a table,
  // and a missing time is null here.
  Json json;
  bool number = false;  // right-aligned in tables
};

// An attribute that is a string in both forms. The JSON copy is taken first, because value is
// moved from in the return.
Row text(std::string key, std::string value) {
  Json j = value;
  return {std::move(key), std::move(value), std::move(j), false};
}

// Keeps the integer as a JSON number, so scripts need not parse a string, and marks the row for
// right alignment.
Row number(std::string key, std::int64_t value) {
  return {std::move(key), std::to_string(value), value, true};
}

// A two-valued attribute: true or false in JSON, its words in tables.
Row flag(std::string key, bool value, const char* yes = "yes", const char* no = "no") {
  return {std::move(key), value ? yes : no, value, false};
}

// A local date and time as the queue manager records them: ISO-8601 with
// the zone in JSON, as recorded in tables.
Row local_time(std::string key, const std::string& date, const std::string& time) {
  // An empty result from iso_local becomes null in JSON, while the table still shows the recorded
  // date and time as they stand.
  std::string iso = iso_local(date, time);
  Json j = iso.empty() ? Json(nullptr) : Json(iso);
  return {std::move(key), date + " " + time, std::move(j), false};
}

// Uses the key and JSON value of the rows and ignores their table text. Starting from an object
// makes an empty list come out as an object too, and a repeated key would keep its last value.
Json json_of(const std::vector<Row>& rows) {
  Json object = Json::object();
  for (const auto& r : rows) object[r.key] = r.json;
  return object;
}

// Lists a queue's attributes in the order key_values prints them. Both show_queue and show_qmgr
// build on this list, so a row added here appears in the JSON of both and in the table of a single
// queue, but in the table of all queues only if its key is picked there.
std::vector<Row> queue_rows(const QueueDefinition& q) {
  const char* type = "local";
  switch (q.get(QueueInt::kQueueType)) {
    case KXQT_MODEL:
      type = "model";
      break;
    case KXQT_ALIAS:
      type = "alias";
      break;
    case KXQT_REMOTE:
      type = "remote";
      break;
    // A type other than the three above keeps the initial "local".
    default:
      break;
  }
  // The stored number is the index into these words, so trigger type 2 reads "every". Their order
  // must follow the constants, and a value outside the range is shown as "?" below instead of
  // being used as an index.
  static const char* const kTriggerTypes[] = {"none", "first", "every", "depth"};
  const std::int32_t trigger_type = q.get(QueueInt::kTriggerType);
  static const char* const kServiceIntervalEvents[] = {"none", "high", "ok"};
  const std::int32_t service_event = q.get(QueueInt::kServiceIntervalEvent);
  // Any value other than zero counts as enabled here, unlike event_switch, which compares with one
  // constant.
  auto enabled = [&](const char* key, QueueInt a) {
    return text(key, q.get(a) ? "enabled" : "disabled");
  };
  // Stays "predefined" unless the definition type is one of the two dynamic ones.
  const char* definition = "predefined";
  if (q.get(QueueInt::kDefinitionType) == KXQDT_PERMANENT_DYNAMIC) definition = "permanent-dynamic";
  if (q.get(QueueInt::kDefinitionType) == KXQDT_TEMPORARY_DYNAMIC) definition = "temporary-dynamic";
  // These rows open both the short list for a remote queue and the full list for the others.
  const std::vector<Row> head = {
      text("name", q.name),
      text("type", type),
      text("definition", definition),
      text("description", q.text(QueueText::kDescription)),
  };
  if (q.get(QueueInt::kQueueType) == KXQT_REMOTE) {
    // A remote queue is a name for a queue elsewhere: only where it leads applies.
    std::vector<Row> rows = head;
    // The elements of a braced list are const, so r is a copy of each, and that copy can then be
    // moved into rows.
    for (Row r : {text("remote_queue", q.text(QueueText::kRemoteQueueName)),
                  text("remote_qmgr", q.text(QueueText::kRemoteQmgrName)),
                  text("xmit_queue", q.text(QueueText::kXmitQueueName)),
                  number("default_priority", q.get(QueueInt::kDefPriority)),
                  flag("default_persistent", q.get(QueueInt::kDefPersistence) != 0),
                  text("put", q.get(QueueInt::kInhibitPut) ? "inhibited" : "enabled"),
                  local_time("created", q.text(QueueText::kCreationDate),
                             q.text(QueueText::kCreationTime))})
      rows.push_back(std::move(r));
    // Returning here leaves out depth, handle counts and triggers. picked_table shows blank cells
    // for the keys a remote queue lacks.
    return rows;
  }
  std::vector<Row> rows = head;
  // The order here is the order printed. The "usage" row also marks where show_queue puts the
  // activity rows, right after the counts.
  for (Row r : {
           number("depth", q.current_depth),
           number("max_depth", q.get(QueueInt::kMaxDepth)),
           number("max_msg_length", q.get(QueueInt::kMaxMsgLength)),
           number("default_priority", q.get(QueueInt::kDefPriority)),
           flag("default_persistent", q.get(QueueInt::kDefPersistence) != 0),
           text("sequence", q.get(QueueInt::kDeliverySequence) == KXMDS_FIFO ? "fifo" : "priority"),
           text("get", q.get(QueueInt::kInhibitGet) ? "inhibited" : "enabled"),
           text("put", q.get(QueueInt::kInhibitPut) ? "inhibited" : "enabled"),
           flag("shareable", q.get(QueueInt::kShareability) != 0),
           number("open_input", q.open_input_count),
           number("open_output", q.open_output_count),
           number("uncommitted", q.uncommitted_count),
           text("usage", q.get(QueueInt::kUsage) == KXUS_TRANSMISSION ? "transmission" : "normal"),
           text("base", q.text(QueueText::kBaseQueueName)),
           flag("trigger", q.get(QueueInt::kTriggerControl) != 0, "on", "off"),
           text("trigger_type",
                trigger_type >= 0 && trigger_type <= 3 ? kTriggerTypes[trigger_type] : "?"),
           number("trigger_depth", q.get(QueueInt::kTriggerDepth)),
           number("trigger_priority", q.get(QueueInt::kTriggerMsgPriority)),
           text("trigger_data", q.text(QueueText::kTriggerData)),
           text("initiation_queue", q.text(QueueText::kInitiationQueue)),
           text("process", q.text(QueueText::kProcessName)),
           enabled("depth_high_event", QueueInt::kDepthHighEvent),
           number("depth_high_limit", q.get(QueueInt::kDepthHighLimit)),
           enabled("depth_low_event", QueueInt::kDepthLowEvent),
           number("depth_low_limit", q.get(QueueInt::kDepthLowLimit)),
           enabled("depth_max_event", QueueInt::kDepthMaxEvent),
           text("service_interval_event", service_event >= KXQSIE_NONE && service_event <= KXQSIE_OK
                                              ? kServiceIntervalEvents[service_event]
                                              : "?"),
           number("service_interval", q.get(QueueInt::kServiceInterval)),
           local_time("created", q.text(QueueText::kCreationDate),
                      q.text(QueueText::kCreationTime)),
       })
    rows.push_back(std::move(r));
  return rows;
}

std::vector<Row> process_rows(const ProcessDefinition& p) {
  // The number itself is the fallback, so an application type without a word here is still shown.
  std::string type = std::to_string(p.appl_type);
  if (p.appl_type == KXAT_POSIX) type = "posix";
  if (p.appl_type == KXAT_SCRIPT) type = "script";
  return {
      text("name", p.name),           text("appl_type", type),
      text("appl_id", p.appl_id),     text("env_data", p.env_data),
      text("user_data", p.user_data), text("description", p.description),
  };
}

// Only KXEVR_ENABLED reads as enabled; every other value is shown as disabled.
Row event_switch(std::string key, std::int32_t v) {
  return text(std::move(key), v == KXEVR_ENABLED ? "enabled" : "disabled");
}

void key_values(std::ostream& out, const std::vector<Row>& rows) {
  // Values start two blanks after the longest key. With "description" (11) as the longest, "name"
  // (4) is followed by 11 - 4 + 2 = 9 blanks. As width is the maximum, the subtraction cannot go
  // below zero.
  std::size_t width = 0;
  for (const auto& r : rows) width = std::max(width, r.key.size());
  for (const auto& r : rows)
    out << r.key << std::string(width - r.key.size() + 2, ' ') << r.value << "\n";
}

// The rows' values under the keys picked, as a table with the headers given.
void picked_table(std::ostream& out, const std::vector<std::string>& header,
                  const std::vector<std::string>& keys, const std::vector<std::vector<Row>>& all) {
  std::vector<Column> columns;
  std::vector<std::vector<std::string>> lines;
  // header and keys run in parallel: header[c] is the title over the values of keys[c]. keys must
  // therefore be at least as long as header, and in the same order.
  for (std::size_t c = 0; c < header.size(); ++c) {
    // One numeric row under the key is enough to right-align the column, so queues that lack the
    // attribute do not change it. Without any rows every column is left-aligned.
    bool number = false;
    for (const auto& rows : all)
      for (const auto& r : rows)
        if (r.key == keys[c]) number = number || r.number;
    columns.push_back({header[c], number});
  }
  for (const auto& rows : all) {
    std::vector<std::string> cells;
    for (const auto& k : keys) {
      // Starts empty so that a row set without this key still gets a cell; skipping it would shift
      // the later values under the wrong headers.
      std::string value;
      for (const auto& r : rows)
        if (r.key == k) value = r.value;
      cells.push_back(value);
    }
    lines.push_back(std::move(cells));
  }
  print_table(out, columns, lines);
}

}  // namespace

void show_qmgr_list(std::ostream& out, const std::vector<std::string>& names,
                    const std::string& default_name, bool json) {
  // JSON is handled before the empty check, so a script gets an empty array and not the sentence
  // meant for people.
  if (json) {
    Json list = Json::array();
    for (const auto& n : names) list.push_back({{"name", n}, {"default", n == default_name}});
    out << json_text(list, 2) << "\n";
    return;
  }
  if (names.empty()) {
    out << "no queue managers; create one with 'kxqm create NAME'\n";
    return;
  }
  for (const auto& n : names) out << n << (n == default_name ? "  (default)" : "") << "\n";
}

void show_qmgr(std::ostream& out, const QmgrDefinition& qmgr, bool is_default,
               const std::string& store, const std::vector<QueueDefinition>& queues,
               const std::vector<ProcessDefinition>& processes, std::size_t connections,
               bool json) {
  // Built once for both forms: key_values prints these rows as lines, and the JSON puts them under
  // "qmgr".
  std::vector<Row> rows = {
      text("name", qmgr.name),
      text("description", qmgr.text(QmgrText::kDescription)),
      flag("default", is_default),
      text("store", store),
      text("dead_letter_queue", qmgr.text(QmgrText::kDeadLetterQueue)),
      text("default_xmit_queue", qmgr.text(QmgrText::kDefXmitQueue)),
      event_switch("inhibit_events", qmgr.get(QmgrInt::kInhibitEvent)),
      event_switch("local_events", qmgr.get(QmgrInt::kLocalEvent)),
      event_switch("remote_events", qmgr.get(QmgrInt::kRemoteEvent)),
      event_switch("performance_events", qmgr.get(QmgrInt::kPerformanceEvent)),
      event_switch("channel_events", qmgr.get(QmgrInt::kChannelEvent)),
      event_switch("start_stop_events", qmgr.get(QmgrInt::kStartStopEvent)),
      number("max_msg_length", qmgr.get(QmgrInt::kMaxMsgLength)),
      number("max_uncommitted", qmgr.get(QmgrInt::kMaxUncommittedMsgs)),
      number("connections", static_cast<std::int64_t>(connections)),
      local_time("created", qmgr.text(QmgrText::kCreationDate), qmgr.text(QmgrText::kCreationTime)),
  };
  if (json) {
    // Both lists start as arrays, so they are present even when the queue manager has no queues or
    // processes.
    Json all = {{"qmgr", json_of(rows)}, {"queues", Json::array()}, {"processes", Json::array()}};
    for (const auto& q : queues) all["queues"].push_back(json_of(queue_rows(q)));
    for (const auto& p : processes) all["processes"].push_back(json_of(process_rows(p)));
    out << json_text(all, 2) << "\n";
    return;
  }
  key_values(out, rows);
  out << "\n";
  // Each title here belongs to the key at the same position in keys below, so a column has to be
  // added to or removed from both. For example "PRI" and "default_priority" are both sixth.
  const std::vector<std::string> header = {
      "QUEUE",    "TYPE", "DEPTH", "MAXDEPTH", "MAXMSGLEN", "PRI",        "PERSIST",
      "SEQUENCE", "GET",  "PUT",   "IN",       "OUT",       "UNCOMMITTED"};
  const std::vector<std::string> keys = {"name",
                                         "type",
                                         "depth",
                                         "max_depth",
                                         "max_msg_length",
                                         "default_priority",
                                         "default_persistent",
                                         "sequence",
                                         "get",
                                         "put",
                                         "open_input",
                                         "open_output",
                                         "uncommitted"};
  std::vector<std::vector<Row>> all;
  // The full rows are built although the table picks thirteen of the keys; a remote queue fills
  // name, type, priority, persistence and put.
  for (const auto& q : queues) all.push_back(queue_rows(q));
  picked_table(out, header, keys, all);
  // The check keeps show_process_list from printing its "no process definitions" line at the end
  // of this listing. JSON has returned earlier, hence the false.
  if (!processes.empty()) {
    out << "\n";
    show_process_list(out, processes, false);
  }
}

void show_process(std::ostream& out, const ProcessDefinition& process, bool json) {
  if (json) {
    out << json_text(json_of(process_rows(process)), 2) << "\n";
    return;
  }
  key_values(out, process_rows(process));
}

void show_process_list(std::ostream& out, const std::vector<ProcessDefinition>& processes,
                       bool json) {
  // As in show_qmgr_list, JSON comes first so that no definitions gives an empty array.
  if (json) {
    Json list = Json::array();
    for (const auto& p : processes) list.push_back(json_of(process_rows(p)));
    out << json_text(list, 2) << "\n";
    return;
  }
  if (processes.empty()) {
    out << "no process definitions; define one with 'kxqm define-process'\n";
    return;
  }
  std::vector<std::vector<Row>> all;
  for (const auto& p : processes) all.push_back(process_rows(p));
  // The table shows three of the attributes; env_data, user_data and description appear in the
  // JSON and in show_process.
  picked_table(out, {"PROCESS", "APPLTYPE", "APPLID"}, {"name", "appl_type", "appl_id"}, all);
}

// Rows for what was measured on a queue, as opposed to how it is defined. A measurement that is
// missing is null in JSON, which keeps "not known" apart from a real zero.
std::vector<Row> activity_rows(const Activity& a) {
  auto rate = [](const char* key, const std::optional<double>& r) {
    return Row{key, rate_text(r), r ? Json(*r) : Json(nullptr), true};
  };
  // A counted_since_ms of zero or less means no start time is known. The oldest age is held in
  // milliseconds and divided by 1000 for JSON, so 90000 becomes 90, while the table leaves its
  // wording to age_text.
  return {
      number("put_count", a.put),
      number("got_count", a.got),
      Row{"counted_since", a.counted_since_ms > 0 ? iso_utc(a.counted_since_ms) : "-",
          a.counted_since_ms > 0 ? Json(iso_utc(a.counted_since_ms)) : Json(nullptr), false},
      rate("put_rate", a.put_rate),
      rate("got_rate", a.got_rate),
      Row{"oldest_age_seconds", a.oldest_age_ms ? age_text(*a.oldest_age_ms) : "-",
          a.oldest_age_ms ? Json(*a.oldest_age_ms / 1000) : Json(nullptr), true},
  };
}

void show_queue(std::ostream& out, const QueueDefinition& queue, const Activity* activity,
                bool json) {
  std::vector<Row> rows = queue_rows(queue);
  if (activity != nullptr) {
    // After the depth and handle counts, where a reader looks for them.
    auto at = std::find_if(rows.begin(), rows.end(), [](const Row& r) { return r.key == "usage"; });
    // If there is no "usage" row, as in the short list of a remote queue, at is the end and these
    // rows are appended. The insert may invalidate at, so it must not be used afterwards.
    const std::vector<Row> more = activity_rows(*activity);
    rows.insert(at, more.begin(), more.end());
  }
  if (json) {
    out << json_text(json_of(rows), 2) << "\n";
    return;
  }
  key_values(out, rows);
}

void show_connections(std::ostream& out, const std::vector<ConnectionInfo>& connections,
                      bool json) {
  // Filled before the form is chosen, since the JSON and the table are made from the same rows.
  std::vector<std::vector<Row>> all;
  for (const auto& c : connections) {
    // localtime_r takes whole seconds, so the milliseconds are dropped for the table.
    const std::time_t started = static_cast<std::time_t>(c.started_ms / 1000);
    std::tm tm{};
    localtime_r(&started, &tm);
    // The format yields 19 characters for a four-digit year, which with the terminating null fits
    // well within the 32.
    char when[32];
    std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &tm);
    // The start time is given twice: the table has local time without a zone, while the JSON has
    // the same instant from iso_utc, milliseconds included as its input.
    all.push_back({number("id", c.id), number("pid", c.process.pid), text("host", c.process.host),
                   text("application", c.appl_name),
                   Row{"started", when, iso_utc(c.started_ms), false}});
  }
  if (json) {
    Json list = Json::array();
    for (const auto& rows : all) list.push_back(json_of(rows));
    out << json_text(list, 2) << "\n";
    return;
  }
  // Tested after the JSON branch, which prints an empty array in this case.
  if (all.empty()) {
    out << "no connections\n";
    return;
  }
  picked_table(out, {"ID", "PID", "HOST", "APPLICATION", "STARTED"},
               {"id", "pid", "host", "application", "started"}, all);
}

}  // namespace kxqm::tool
