// put_descriptor.cpp: the message descriptor that kxqm put gives
// each message, from its options: format, priority, persistence,
// correlation identifier, reply-to queue and queue manager, message type,
// expiry and report options.
#include "put_descriptor.h"

#include <cstring>
#include <string>
#include <vector>

#include "engine/defaults.h"
#include "engine/names.h"
#include "engine/reports.h"
#include "json.h"

namespace kxqm::tool {

namespace {

struct NamedValue {
  std::string name;
  KXLONG value;
};

const NamedValue kMessageTypes[] = {
    {"request", KXMT_REQUEST},
    {"reply", KXMT_REPLY},
    {"report", KXMT_REPORT},
    {"datagram", KXMT_DATAGRAM},
};

// The words --report takes: none, each kind of report in its three forms,
// and the options that shape reports, from the queue manager's own tables.
std::vector<NamedValue> report_words() {
  std::vector<NamedValue> words = {{"none", KXRO_NONE}};
  for (const ReportFamily& f : report_families()) {
    words.push_back({f.name, f.plain});
    words.push_back({f.name + std::string("-with-data"), f.with_data});
    words.push_back({f.name + std::string("-with-full-data"), f.with_full_data});
  }
  for (const ReportModifier& m : report_modifiers()) words.push_back({m.name, m.option});
  return words;
}

bool reply_options(const Args& a, KXMD* md, std::string* error) {
  const auto queue = a.options.find("--reply-to");
  const auto qmgr = a.options.find("--reply-to-qmgr");
  if (qmgr != a.options.end() && queue == a.options.end()) {
    *error = "--reply-to-qmgr goes with --reply-to QUEUE";
    return false;
  }
  for (auto it : {queue, qmgr}) {
    if (it == a.options.end()) continue;
    if (!valid_object_name(it->second)) {
      *error = it->first + " needs a name of 1 to 48 characters from A-Z a-z 0-9 . _ / %, not '" +
               it->second + "'";
      return false;
    }
  }
  if (queue != a.options.end()) pad_into_field(md->ReplyToQ, sizeof md->ReplyToQ, queue->second);
  if (qmgr != a.options.end())
    pad_into_field(md->ReplyToQMgr, sizeof md->ReplyToQMgr, qmgr->second);
  return true;
}

bool type_and_expiry(const Args& a, KXMD* md, std::string* error) {
  if (auto it = a.options.find("--msg-type"); it != a.options.end()) {
    bool named = false;
    for (const auto& t : kMessageTypes) {
      if (it->second == t.name) {
        md->MsgType = t.value;
        named = true;
      }
    }
    std::int32_t n = 0;
    if (!named) {
      if (!parse_whole_number("--msg-type", it->second, KXMT_SYSTEM_FIRST, KXMT_APPL_LAST, &n,
                              error)) {
        *error = "--msg-type needs 'request', 'reply', 'report', 'datagram' or a number from " +
                 std::to_string(KXMT_SYSTEM_FIRST) + " to " + std::to_string(KXMT_APPL_LAST) +
                 ", not '" + it->second + "'";
        return false;
      }
      md->MsgType = n;
    }
  }
  if (auto it = a.options.find("--expiry"); it != a.options.end()) {
    // The descriptor counts tenths of a second.
    std::int64_t ms = 0;
    constexpr std::int64_t kLongest = static_cast<std::int64_t>(0x7fffffff) * 100;
    if (!parse_seconds("--expiry", it->second, 100, kLongest, &ms, error)) return false;
    if (ms % 100 != 0) {
      *error = "--expiry counts tenths of a second, not '" + it->second + "'";
      return false;
    }
    md->Expiry = static_cast<KXLONG>(ms / 100);
  }
  return true;
}

bool report_options(const Args& a, KXMD* md, std::string* error) {
  auto it = a.options.find("--report");
  if (it == a.options.end()) return true;
  const std::vector<NamedValue> words = report_words();
  KXLONG report = KXRO_NONE;
  std::size_t at = 0;
  const std::string& list = it->second;
  while (at <= list.size()) {
    std::size_t comma = list.find(',', at);
    if (comma == std::string::npos) comma = list.size();
    const std::string word = list.substr(at, comma - at);
    bool known = false;
    for (const auto& r : words) {
      if (word == r.name) {
        report |= r.value;
        known = true;
      }
    }
    if (!known) {
      std::string names;
      for (const auto& r : words) {
        if (!names.empty()) names += ", ";
        names += r.name;
      }
      *error = "--report takes a comma-separated list of " + names + "; not '" + word + "'";
      return false;
    }
    at = comma + 1;
  }
  if (asks_for_reports(report) && a.options.count("--reply-to") == 0) {
    *error = "--report asks for reports, which go to the queue --reply-to names";
    return false;
  }
  md->Report = report;
  return true;
}

}  // namespace

bool message_template(const Args& a, KXMD* md, std::string* error) {
  kx_init_md(md);
  std::memcpy(md->Format, KXFMT_STRING, sizeof md->Format);
  if (auto it = a.options.find("--format"); it != a.options.end()) {
    const std::string& f = it->second;
    bool printable = true;
    for (char c : f) printable = printable && c >= 0x20 && c <= 0x7e;
    if (f.size() > sizeof md->Format || !printable) {
      *error = "--format needs at most 8 printable characters, not '" + f + "'";
      return false;
    }
    pad_into_field(md->Format, sizeof md->Format, f);
  }
  if (auto it = a.options.find("--priority"); it != a.options.end()) {
    std::int32_t p = 0;
    if (!parse_whole_number("--priority", it->second, 0, kMaxPriority, &p, error)) return false;
    md->Priority = p;
  }
  if (auto it = a.options.find("--persistent"); it != a.options.end()) {
    if (it->second != "yes" && it->second != "no") {
      *error = "--persistent needs 'yes' or 'no', not '" + it->second + "'";
      return false;
    }
    md->Persistence = it->second == "yes" ? KXPER_PERSISTENT : KXPER_NOT_PERSISTENT;
  }
  if (auto it = a.options.find("--correl-id"); it != a.options.end()) {
    std::vector<std::uint8_t> id;
    if (it->second.empty() || it->second.size() > 2 * sizeof md->CorrelId ||
        !from_hex(it->second, &id)) {
      *error =
          "--correl-id needs 2 to 48 hex digits, an even number of them, not '" + it->second + "'";
      return false;
    }
    std::memcpy(md->CorrelId, id.data(), id.size());  // the rest stays zero
  }
  return reply_options(a, md, error) && type_and_expiry(a, md, error) &&
         report_options(a, md, error);
}

}  // namespace kxqm::tool
