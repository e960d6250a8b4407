// kxqm_show.cpp: tables and JSON for `kxqm show`.
#include "kxqm_show.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "kxic.h"

namespace kxqm::tool {

namespace {

std::string json_string(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

const char* yes_no(std::int32_t v) { return v ? "yes" : "no"; }

// The attributes of a queue as (key, value, is_number) rows.
struct Row {
  std::string key;
  std::string value;
  bool number;
};

std::vector<Row> queue_rows(const QueueDefinition& q) {
  auto num = [](std::int64_t v) { return std::to_string(v); };
  const char* type = q.get(QueueInt::kQueueType) == KXQT_MODEL ? "model" : "local";
  const char* definition = "predefined";
  if (q.get(QueueInt::kDefinitionType) == KXQDT_PERMANENT_DYNAMIC) definition = "permanent-dynamic";
  if (q.get(QueueInt::kDefinitionType) == KXQDT_TEMPORARY_DYNAMIC) definition = "temporary-dynamic";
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
      {"trigger", q.get(QueueInt::kTriggerControl) ? "on" : "off", false},
      {"trigger_depth", num(q.get(QueueInt::kTriggerDepth)), true},
      {"trigger_data", q.text(QueueText::kTriggerData), false},
      {"created", q.text(QueueText::kCreationDate) + " " + q.text(QueueText::kCreationTime), false},
  };
}

void json_object(std::ostream& out, const std::vector<Row>& rows, const std::string& indent) {
  out << "{";
  for (std::size_t i = 0; i < rows.size(); ++i) {
    out << (i ? "," : "") << "\n" << indent << "  " << json_string(rows[i].key) << ": "
        << (rows[i].number ? rows[i].value : json_string(rows[i].value));
  }
  out << "\n" << indent << "}";
}

void key_values(std::ostream& out, const std::vector<Row>& rows) {
  std::size_t width = 0;
  for (const auto& r : rows) width = std::max(width, r.key.size());
  for (const auto& r : rows) out << r.key << std::string(width - r.key.size() + 2, ' ') << r.value << "\n";
}

// Prints rows of cells as columns, numbers right-aligned.
void table(std::ostream& out, const std::vector<std::string>& header,
           const std::vector<std::vector<Row>>& lines) {
  std::vector<std::size_t> width(header.size());
  for (std::size_t c = 0; c < header.size(); ++c) width[c] = header[c].size();
  for (const auto& l : lines)
    for (std::size_t c = 0; c < header.size(); ++c) width[c] = std::max(width[c], l[c].value.size());
  for (std::size_t c = 0; c < header.size(); ++c)
    out << header[c] << (c + 1 < header.size() ? std::string(width[c] - header[c].size() + 2, ' ') : "");
  out << "\n";
  for (const auto& l : lines) {
    for (std::size_t c = 0; c < header.size(); ++c) {
      std::string pad(width[c] - l[c].value.size(), ' ');
      out << (l[c].number ? pad + l[c].value : l[c].value + (c + 1 < header.size() ? pad : ""));
      if (c + 1 < header.size()) out << "  ";
    }
    out << "\n";
  }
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
               const std::vector<QueueDefinition>& queues, std::size_t connections, bool json) {
  std::vector<Row> rows = {
      {"name", qmgr.name, false},
      {"description", qmgr.text(QmgrText::kDescription), false},
      {"default", is_default ? "yes" : "no", false},
      {"dead_letter_queue", qmgr.text(QmgrText::kDeadLetterQueue), false},
      {"max_msg_length", std::to_string(qmgr.get(QmgrInt::kMaxMsgLength)), true},
      {"max_uncommitted", std::to_string(qmgr.get(QmgrInt::kMaxUncommittedMsgs)), true},
      {"connections", std::to_string(connections), true},
      {"created", qmgr.text(QmgrText::kCreationDate) + " " + qmgr.text(QmgrText::kCreationTime), false},
  };
  if (json) {
    out << "{\n  \"queue_manager\": ";
    json_object(out, rows, "  ");
    out << ",\n  \"queues\": [";
    for (std::size_t i = 0; i < queues.size(); ++i) {
      out << (i ? "," : "") << "\n    ";
      json_object(out, queue_rows(queues[i]), "    ");
    }
    out << (queues.empty() ? "]\n}\n" : "\n  ]\n}\n");
    return;
  }
  key_values(out, rows);
  out << "\n";
  const std::vector<std::string> header = {"QUEUE", "TYPE", "DEPTH", "MAXDEPTH", "MAXMSGLEN", "PRI",
                                           "PERSIST", "SEQUENCE", "GET", "PUT", "IN", "OUT", "UNCOMMITTED"};
  const std::vector<std::string> keys = {"name", "type", "depth", "max_depth", "max_msg_length",
                                         "default_priority", "default_persistent", "sequence", "get",
                                         "put", "open_input", "open_output", "uncommitted"};
  std::vector<std::vector<Row>> lines;
  for (const auto& q : queues) {
    std::vector<Row> all = queue_rows(q);
    std::vector<Row> picked;
    for (const auto& k : keys)
      for (const auto& r : all)
        if (r.key == k) picked.push_back(r);
    lines.push_back(std::move(picked));
  }
  table(out, header, lines);
}

void show_queue(std::ostream& out, const QueueDefinition& queue, bool json) {
  if (json) {
    json_object(out, queue_rows(queue), "");
    out << "\n";
    return;
  }
  key_values(out, queue_rows(queue));
}

}  // namespace kxqm::tool
