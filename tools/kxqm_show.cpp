// kxqm_show.cpp: tables and JSON for `kxqm show`.
#include "kxqm_show.h"

#include <algorithm>
#include <ctime>
#include <utility>

#include "kxic.h"
#include "kxqm_json.h"
#include "kxqm_table.h"

namespace kxqm::tool {

namespace {

const char* yes_no(std::int32_t v) {
  return v ? "yes" : "no";
}

// The attributes of a queue as (key, value, is_number) rows.
struct Row {
  // The key serves as the JSON member name, as the label in key_values and as the name
  // picked_table looks up. Renaming one changes the output and must be matched in the key lists
  // passed to picked_table.
  std::string key;
  std::string value;
  // When true, json_object writes the value without quotes, so the text must already be a valid
  // JSON number.
  bool number;
};

// The JSON, the key list and the table all draw on these rows, which keeps their wording the same.
// The order of the rows is the order in which the JSON and the key list print them.
std::vector<Row> queue_rows(const QueueDefinition& q) {
  auto num = [](std::int64_t v) { return std::to_string(v); };
  // Local is the starting value and the switch only replaces it for the three other types, so a
  // type it does not list also shows as local.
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
    default:
      break;
  }
  // The position in this array is the attribute's value: 2 shows as "every". The row that uses it
  // checks for 0 to 3 first, so a value such as 4 prints "?" instead of reading past the end.
  static const char* const kTriggerTypes[] = {"none", "first", "every", "depth"};
  const std::int32_t trigger_type = q.get(QueueInt::kTriggerType);
  auto enabled = [&](QueueInt a) { return q.get(a) ? "enabled" : "disabled"; };
  const char* definition = "predefined";
  if (q.get(QueueInt::kDefinitionType) == KXQDT_PERMANENT_DYNAMIC) definition = "permanent-dynamic";
  if (q.get(QueueInt::kDefinitionType) == KXQDT_TEMPORARY_DYNAMIC) definition = "temporary-dynamic";
  // The same rows are made for every type of queue, whether or not an attribute means anything for
  // it, so each queue object in the JSON has the same members.
  return {
      {"name", q.name, false},
      {"type", type, false},
      {"definition", definition, false},
      {"description", q.text(QueueText::kDescription), false},
      {"depth", num(q.current_depth), true},
      {"max_depth", num(q.get(QueueInt::kMaxDepth)), true},
      {"max_msg_length", num(q.get(QueueInt::kMaxMsgLength)), true},
      {"default_priority", num(q.get(QueueInt::kDefPriority)), true},
      {"default_persistent", yes_no(q.get(QueueInt::kDefPersistence)), false},
      {"sequence", q.get(QueueInt::kDeliverySequence) == KXMDS_FIFO ? "fifo" : "priority", false},
      {"get", q.get(QueueInt::kInhibitGet) ? "inhibited" : "enabled", false},
      {"put", q.get(QueueInt::kInhibitPut) ? "inhibited" : "enabled", false},
      {"shareable", yes_no(q.get(QueueInt::kShareability)), false},
      {"open_input", num(q.open_input_count), true},
      {"open_output", num(q.open_output_count), true},
      {"uncommitted", num(q.uncommitted_count), true},
      {"usage", q.get(QueueInt::kUsage) == KXUS_TRANSMISSION ? "transmission" : "normal", false},
      {"base", q.text(QueueText::kBaseQueueName), false},
      {"remote_queue", q.text(QueueText::kRemoteQueueName), false},
      {"remote_qmgr", q.text(QueueText::kRemoteQmgrName), false},
      {"xmit_queue", q.text(QueueText::kXmitQueueName), false},
      {"trigger", q.get(QueueInt::kTriggerControl) ? "on" : "off", false},
      {"trigger_type", trigger_type >= 0 && trigger_type <= 3 ? kTriggerTypes[trigger_type] : "?",
       false},
      {"trigger_depth", num(q.get(QueueInt::kTriggerDepth)), true},
      {"trigger_priority", num(q.get(QueueInt::kTriggerMsgPriority)), true},
      {"trigger_data", q.text(QueueText::kTriggerData), false},
      {"initiation_queue", q.text(QueueText::kInitiationQueue), false},
      {"process", q.text(QueueText::kProcessName), false},
      {"depth_high_event", enabled(QueueInt::kDepthHighEvent), false},
      {"depth_high_limit", num(q.get(QueueInt::kDepthHighLimit)), true},
      {"depth_low_event", enabled(QueueInt::kDepthLowEvent), false},
      {"depth_low_limit", num(q.get(QueueInt::kDepthLowLimit)), true},
      {"depth_max_event", enabled(QueueInt::kDepthMaxEvent), false},
      {"created", q.text(QueueText::kCreationDate) + " " + q.text(QueueText::kCreationTime), false},
  };
}

std::vector<Row> process_rows(const ProcessDefinition& p) {
  // The number is the fallback: a type other than the two named below shows as its decimal value.
  // The row is marked as text either way, so the JSON member is a string in both cases.
  std::string type = std::to_string(p.appl_type);
  if (p.appl_type == KXAT_POSIX) type = "posix";
  if (p.appl_type == KXAT_SCRIPT) type = "script";
  return {
      {"name", p.name, false},           {"appl_type", type, false},
      {"appl_id", p.appl_id, false},     {"env_data", p.env_data, false},
      {"user_data", p.user_data, false}, {"description", p.description, false},
  };
}

const char* event_switch(std::int32_t v) {
  return v == KXEVR_ENABLED ? "enabled" : "disabled";
}

// The opening brace goes wherever the stream stands, and indent applies only to the lines after
// it. A caller that nests the object writes its own leading spaces and passes the same indent, so
// that the closing brace lines up.
void json_object(std::ostream& out, const std::vector<Row>& rows, const std::string& indent) {
  out << "{";
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // The comma is written ahead of each row but the first, so none trails after the last one.
    out << (i ? "," : "") << "\n"
        << indent << "  " << json_string(rows[i].key) << ": "
        << (rows[i].number ? rows[i].value : json_string(rows[i].value));
  }
  out << "\n" << indent << "}";
}

void key_values(std::ostream& out, const std::vector<Row>& rows) {
  std::size_t width = 0;
  // The longest key sets the width, so the subtraction below cannot go under zero. For a queue
  // that is "default_persistent" with 18 characters, and "name" is followed by 18 - 4 + 2 = 16
  // spaces.
  for (const auto& r : rows) width = std::max(width, r.key.size());
  for (const auto& r : rows)
    out << r.key << std::string(width - r.key.size() + 2, ' ') << r.value << "\n";
}

// The rows' values under the keys picked, as a table with the headers given.
void picked_table(std::ostream& out, const std::vector<std::string>& header,
                  const std::vector<std::string>& keys, const std::vector<std::vector<Row>>& all) {
  // header and keys run in parallel, one key for each heading, and must have the same length
  // because keys is indexed by the header's position.
  std::vector<Column> columns;
  std::vector<std::vector<std::string>> lines;
  for (std::size_t c = 0; c < header.size(); ++c) {
    bool number = false;
    // Whether a column is numeric is read from the first entry alone, which works because all
    // entries of one table come from the same row builder. With no entries, each column counts as
    // text.
    if (!all.empty())
      for (const auto& r : all[0])
        if (r.key == keys[c]) number = r.number;
    columns.push_back({header[c], number});
  }
  for (const auto& rows : all) {
    std::vector<std::string> cells;
    for (const auto& k : keys) {
      // A key that no row carries leaves its cell empty, so a misspelt key shows up as a blank
      // column and not as an error.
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
  if (json) {
    out << "[";
    for (std::size_t i = 0; i < names.size(); ++i) {
      out << (i ? "," : "") << "\n  {\"name\": " << json_string(names[i])
          << ", \"default\": " << (names[i] == default_name ? "true" : "false") << "}";
    }
    // An empty list closes on the same line and gives "[]"; otherwise the bracket goes on a line
    // of its own.
    out << (names.empty() ? "]\n" : "\n]\n");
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
  // These rows head both forms of output: the JSON nests them under "queue_manager", the text form
  // prints them as a key list above the queue table.
  std::vector<Row> rows = {
      {"name", qmgr.name, false},
      {"description", qmgr.text(QmgrText::kDescription), false},
      {"default", is_default ? "yes" : "no", false},
      {"store", store, false},
      {"dead_letter_queue", qmgr.text(QmgrText::kDeadLetterQueue), false},
      {"default_xmit_queue", qmgr.text(QmgrText::kDefXmitQueue), false},
      {"inhibit_events", event_switch(qmgr.get(QmgrInt::kInhibitEvent)), false},
      {"local_events", event_switch(qmgr.get(QmgrInt::kLocalEvent)), false},
      {"remote_events", event_switch(qmgr.get(QmgrInt::kRemoteEvent)), false},
      {"performance_events", event_switch(qmgr.get(QmgrInt::kPerformanceEvent)), false},
      {"channel_events", event_switch(qmgr.get(QmgrInt::kChannelEvent)), false},
      {"start_stop_events", event_switch(qmgr.get(QmgrInt::kStartStopEvent)), false},
      {"max_msg_length", std::to_string(qmgr.get(QmgrInt::kMaxMsgLength)), true},
      {"max_uncommitted", std::to_string(qmgr.get(QmgrInt::kMaxUncommittedMsgs)), true},
      {"connections", std::to_string(connections), true},
      {"created", qmgr.text(QmgrText::kCreationDate) + " " + qmgr.text(QmgrText::kCreationTime),
       false},
  };
  if (json) {
    out << "{\n  \"queue_manager\": ";
    json_object(out, rows, "  ");
    out << ",\n  \"queues\": [";
    // The JSON carries each queue's full set of rows, while the text form below picks thirteen of
    // them for its table.
    for (std::size_t i = 0; i < queues.size(); ++i) {
      out << (i ? "," : "") << "\n    ";
      json_object(out, queue_rows(queues[i]), "    ");
    }
    out << (queues.empty() ? "]" : "\n  ]") << ",\n  \"processes\": [";
    for (std::size_t i = 0; i < processes.size(); ++i) {
      out << (i ? "," : "") << "\n    ";
      json_object(out, process_rows(processes[i]), "    ");
    }
    out << (processes.empty() ? "]\n}\n" : "\n  ]\n}\n");
    return;
  }
  key_values(out, rows);
  out << "\n";
  const std::vector<std::string> header = {
      "QUEUE",    "TYPE", "DEPTH", "MAXDEPTH", "MAXMSGLEN", "PRI",        "PERSIST",
      "SEQUENCE", "GET",  "PUT",   "IN",       "OUT",       "UNCOMMITTED"};
  // Each entry must stand at the same position as its heading above and match a key made by
  // queue_rows.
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
  for (const auto& q : queues) all.push_back(queue_rows(q));
  picked_table(out, header, keys, all);
  // The test keeps show_process_list from printing its "no process definitions" hint under a queue
  // manager's own listing.
  if (!processes.empty()) {
    out << "\n";
    show_process_list(out, processes, false);
  }
}

void show_process(std::ostream& out, const ProcessDefinition& process, bool json) {
  if (json) {
    json_object(out, process_rows(process), "");
    out << "\n";
    return;
  }
  key_values(out, process_rows(process));
}

// With json set this prints a complete array, which is why show_qmgr writes its nested "processes"
// list itself and calls this only for text.
void show_process_list(std::ostream& out, const std::vector<ProcessDefinition>& processes,
                       bool json) {
  if (json) {
    out << "[";
    for (std::size_t i = 0; i < processes.size(); ++i) {
      out << (i ? "," : "") << "\n  ";
      json_object(out, process_rows(processes[i]), "  ");
    }
    out << (processes.empty() ? "]\n" : "\n]\n");
    return;
  }
  if (processes.empty()) {
    out << "no process definitions; define one with 'kxqm define-process'\n";
    return;
  }
  std::vector<std::vector<Row>> all;
  for (const auto& p : processes) all.push_back(process_rows(p));
  // Only three of the six process rows fit the table; the rest appear in the JSON and in
  // show_process.
  picked_table(out, {"PROCESS", "APPLTYPE", "APPLID"}, {"name", "appl_type", "appl_id"}, all);
}

void show_queue(std::ostream& out, const QueueDefinition& queue, bool json) {
  if (json) {
    json_object(out, queue_rows(queue), "");
    out << "\n";
    return;
  }
  key_values(out, queue_rows(queue));
}

void show_connections(std::ostream& out, const std::vector<ConnectionInfo>& connections,
                      bool json) {
  // The rows are built before the format is chosen, so the JSON and the table show the same
  // values, including the start time as local time without a zone.
  std::vector<std::vector<Row>> all;
  for (const auto& c : connections) {
    // started_ms counts milliseconds and time_t whole seconds, so the fraction is dropped: 1999
    // becomes 1.
    const std::time_t started = static_cast<std::time_t>(c.started_ms / 1000);
    std::tm tm{};
    localtime_r(&started, &tm);
    // The formatted time takes 19 characters and a terminator, well within the 32.
    char when[32];
    std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &tm);
    all.push_back({{"id", std::to_string(c.id), true},
                   {"pid", std::to_string(c.process.pid), true},
                   {"host", c.process.host, false},
                   {"application", c.appl_name, false},
                   {"started", when, false}});
  }
  if (json) {
    out << "[";
    for (std::size_t i = 0; i < all.size(); ++i) {
      out << (i ? "," : "") << "\n  ";
      json_object(out, all[i], "  ");
    }
    out << (all.empty() ? "]\n" : "\n]\n");
    return;
  }
  // This comes after the JSON branch, so a program reading the JSON gets an empty array and not
  // this sentence.
  if (all.empty()) {
    out << "no connections\n";
    return;
  }
  picked_table(out, {"ID", "PID", "HOST", "APPLICATION", "STARTED"},
               {"id", "pid", "host", "application", "started"}, all);
}

}  // namespace kxqm::tool
