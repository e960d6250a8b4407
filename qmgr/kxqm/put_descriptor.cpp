// put_descriptor.cpp: the message descriptor that kxqm put gives
// each message, from its options' values as their rows read them
// (command_options.cpp): format, priority, persistence, correlation
// identifier, reply-to queue and queue manager, message type, expiry and
// report options.
#include "put_descriptor.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/defaults.h"
#include "engine/names.h"
#include "engine/reports.h"
#include "json.h"

namespace kxqm::tool {

namespace {

bool reply_options(const Args& a, KXMD* md, std::string* error) {
  if (a.has("--reply-to-qmgr") && !a.has("--reply-to")) {
    *error = "--reply-to-qmgr goes with --reply-to QUEUE";
    return false;
  }
  if (a.has("--reply-to")) pad_into_field(md->ReplyToQ, sizeof md->ReplyToQ, a.text("--reply-to"));
  if (a.has("--reply-to-qmgr"))
    pad_into_field(md->ReplyToQMgr, sizeof md->ReplyToQMgr, a.text("--reply-to-qmgr"));
  return true;
}

bool report_options(const Args& a, KXMD* md, std::string* error) {
  if (!a.has("--report")) return true;
  const KXLONG report = static_cast<KXLONG>(a.number("--report", KXRO_NONE));
  if (asks_for_reports(report) && !a.has("--reply-to")) {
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
  if (a.has("--format")) pad_into_field(md->Format, sizeof md->Format, a.text("--format"));
  md->Priority = static_cast<KXLONG>(a.number("--priority", md->Priority));
  md->Persistence = static_cast<KXLONG>(a.number("--persistent", md->Persistence));
  if (a.has("--correl-id")) {
    std::vector<std::uint8_t> id;
    from_hex(a.text("--correl-id"), &id);  // its row took only hex that fits
    std::memcpy(md->CorrelId, id.data(), std::min(id.size(), sizeof md->CorrelId));
  }
  md->MsgType = static_cast<KXLONG>(a.number("--msg-type", md->MsgType));
  // The descriptor counts tenths of a second.
  if (a.has("--expiry")) md->Expiry = static_cast<KXLONG>(a.number("--expiry", 0) / 100);
  return reply_options(a, md, error) && report_options(a, md, error);
}

}  // namespace kxqm::tool
