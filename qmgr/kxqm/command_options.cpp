// command_options.cpp: the rows of the commands' own options, and the
// checks of the values that no form says all of (see the header).
#include "command_options.h"

#include <cctype>

#include "admin/admin.h"
#include "channel/channel.h"
#include "engine/defaults.h"
#include "engine/names.h"
#include "engine/reports.h"

namespace kxqm::tool {

namespace {

constexpr std::int64_t kName = static_cast<std::int64_t>(kNameLength);
constexpr std::int64_t kDay = 86400;

bool check_url(const OptionRow& row, OptionValue* value, std::string* error) {
  if (value->text.empty()) {
    *error = row.name + std::string(" needs a postgresql:// URL");
    return false;
  }
  const std::string problem = admin::url_problem(value->text);
  if (!problem.empty()) *error = row.name + (": " + problem);
  return problem.empty();
}

bool check_schema(const OptionRow& row, OptionValue* value, std::string* error) {
  const std::string problem = admin::schema_problem(value->text);
  if (!problem.empty()) *error = row.name + (": " + problem);
  return problem.empty();
}

bool check_correl_id(const OptionRow& row, OptionValue* value, std::string* error) {
  const std::string& hex = value->text;
  const bool ok = !hex.empty() && hex.size() <= static_cast<std::size_t>(row.hi) &&
                  hex.size() % 2 == 0 &&
                  std::all_of(hex.begin(), hex.end(),
                              [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
  if (!ok)
    *error = row.name + std::string(" needs 2 to ") + std::to_string(row.hi) +
             " hex digits, an even number of them, not '" + hex + "'";
  return ok;
}

bool check_format(const OptionRow& row, OptionValue* value, std::string* error) {
  const std::string& f = value->text;
  const bool ok = f.size() <= static_cast<std::size_t>(row.hi) &&
                  std::all_of(f.begin(), f.end(), [](char c) { return c >= 0x20 && c <= 0x7e; });
  if (!ok)
    *error = row.name + std::string(" needs at most ") + std::to_string(row.hi) +
             " printable characters, not '" + f + "'";
  return ok;
}

// The descriptor counts tenths of a second.
bool check_tenths(const OptionRow& row, OptionValue* value, std::string* error) {
  if (value->number % 100 == 0) return true;
  *error = row.name + std::string(" counts tenths of a second, not '") + value->text + "'";
  return false;
}

struct ReportWord {
  std::string name;
  KXLONG value;
};

// The words --report takes: none, each kind of report in its three forms,
// and the options that shape reports, from the queue manager's own tables.
std::vector<ReportWord> report_words() {
  std::vector<ReportWord> words = {{"none", KXRO_NONE}};
  for (const ReportFamily& f : report_families()) {
    words.push_back({f.name, f.plain});
    words.push_back({f.name + std::string("-with-data"), f.with_data});
    words.push_back({f.name + std::string("-with-full-data"), f.with_full_data});
  }
  for (const ReportModifier& m : report_modifiers()) words.push_back({m.name, m.option});
  return words;
}

// A comma-separated list of report words, as the report options they add up to.
bool check_report(const OptionRow& row, OptionValue* value, std::string* error) {
  const std::vector<ReportWord> words = report_words();
  const std::string& list = value->text;
  KXLONG report = KXRO_NONE;
  for (std::size_t at = 0; at <= list.size();) {
    std::size_t comma = list.find(',', at);
    if (comma == std::string::npos) comma = list.size();
    const std::string word = list.substr(at, comma - at);
    auto known = std::find_if(words.begin(), words.end(),
                              [&](const ReportWord& r) { return r.name == word; });
    if (known == words.end()) {
      std::string names;
      for (const auto& r : words) names += (names.empty() ? "" : ", ") + r.name;
      *error = row.name + std::string(" takes a comma-separated list of ") + names + "; not '" +
               word + "'";
      return false;
    }
    report |= known->value;
    at = comma + 1;
  }
  value->number = report;
  return true;
}

bool check_patterns(const OptionRow& row, OptionValue* value, std::string* error) {
  if (value->text.find_first_not_of(',') != std::string::npos) return true;
  *error = row.name + std::string(" needs one or more patterns such as 'DEMO.*', comma-separated");
  return false;
}

}  // namespace

const OptionRow kDefaultOption{.name = "--default", .help = "make it the default queue manager"};
const OptionRow kShowJson{.name = "--json", .help = "print JSON for scripts"};
const OptionRow kHexOption{.name = "--hex", .help = "print every message's data in hex"};

const OptionRow kCreateUrl{
    .name = "--url",
    .form = ValueForm::kAny,
    .placeholder = "URL",
    .help = "the database, as postgresql://USER@HOST:PORT/DB; the\nURL must not carry a "
            "password: libpq takes it from\n~/.pgpass (or PGPASSFILE) or PGPASSWORD",
    .check = check_url};
const OptionRow kCreateSchema{.name = "--schema",
                              .form = ValueForm::kAny,
                              .placeholder = "NAME",
                              .help = "the schema to create",
                              .default_note = "default kxqm_ and QM in lower case",
                              .check = check_schema};
const OptionRow kAttachUrl{.name = "--url",
                           .form = ValueForm::kAny,
                           .placeholder = "URL",
                           .help = "the database (no password in it; see create)",
                           .check = check_url};
const OptionRow kAttachSchema{.name = "--schema",
                              .form = ValueForm::kAny,
                              .placeholder = "NAME",
                              .help = "its schema, if it was created with --schema",
                              .check = check_schema};
const OptionRow kForce{.name = "--force",
                       .help = "delete it even while applications are connected;\nan embedded "
                               "one is not opened, however damaged"};
const OptionRow kConnections{.name = "--connections",
                             .help = "list the connections to QM instead: the process,\nmachine "
                                     "and program of each, and when it connected"};
const OptionRow kShowNames{.name = "--names",
                           .help = "print only the names of the queue managers, or of QM's\n"
                                   "queues, one per line"};
const OptionRow kShowProcessNames{.name = "--names",
                                  .help = "print only their names, one per line"};

const OptionRow kQueueType{.name = "--type",
                           .form = ValueForm::kChoice,
                           .choices = {{"local", KXQT_LOCAL},
                                       {"model", KXQT_MODEL},
                                       {"alias", KXQT_ALIAS},
                                       {"remote", KXQT_REMOTE}},
                           .help = "the kind of queue",
                           .default_note = "default local"};
const OptionRow kModel{.name = "--model", .help = "the same as --type model"};
const OptionRow kPurge{.name = "--purge", .help = "remove it with its messages"};

const OptionRow kPutFile{.name = "--file",
                         .form = ValueForm::kAny,
                         .placeholder = "F",
                         .help = "put the bytes of file F as one message",
                         .completes = Completes::kFile};
const OptionRow kPutPriority{.name = "--priority",
                             .form = ValueForm::kNumber,
                             .placeholder = "N",
                             .hi = kMaxPriority,
                             .help = "message priority",
                             .default_note = "default: the queue's"};
const OptionRow kPutPersistent{.name = "--persistent",
                               .form = ValueForm::kChoice,
                               .choices = {{"yes", KXPER_PERSISTENT}, {"no", KXPER_NOT_PERSISTENT}},
                               .help = "whether the messages are persistent",
                               .default_note = "default: the queue's"};
const OptionRow kCorrelId{.name = "--correl-id",
                          .form = ValueForm::kAny,
                          .placeholder = "HEX",
                          .hi = 2 * sizeof(KXMD::CorrelId),
                          .help = "correlation identifier, up to 48 hex digits (padded\nwith zero "
                                  "bytes)",
                          .check = check_correl_id};
const OptionRow kFormat{.name = "--format",
                        .form = ValueForm::kAny,
                        .placeholder = "NAME",
                        .hi = sizeof(KXMD::Format),
                        .help = "format name, at most 8 characters (default KXSTR;\n--format= for "
                                "none)",
                        .check = check_format};
const OptionRow kReplyTo{.name = "--reply-to",
                         .form = ValueForm::kName,
                         .placeholder = "Q",
                         .lo = 1,
                         .hi = kName,
                         .help = "the queue replies and reports go to",
                         .completes = Completes::kQueue};
const OptionRow kReplyToQmgr{.name = "--reply-to-qmgr",
                             .form = ValueForm::kName,
                             .placeholder = "QM",
                             .lo = 1,
                             .hi = kName,
                             .help = "the queue manager of that queue (default: this one)",
                             .completes = Completes::kQmgr};
const OptionRow kMsgType{.name = "--msg-type",
                         .form = ValueForm::kChoiceOrNumber,
                         .choices = {{"request", KXMT_REQUEST},
                                     {"reply", KXMT_REPLY},
                                     {"report", KXMT_REPORT},
                                     {"datagram", KXMT_DATAGRAM}},
                         .lo = KXMT_SYSTEM_FIRST,
                         .hi = KXMT_APPL_LAST,
                         .help = "the message type, or a number",
                         .default_note = "default datagram"};
const OptionRow kExpiry{.name = "--expiry",
                        .form = ValueForm::kSeconds,
                        .placeholder = "SECONDS",
                        .lo = 100,
                        .hi = static_cast<std::int64_t>(0x7fffffff) * 100,
                        .help = "the message expires unless got within this long",
                        .default_note = "tenths allowed; default never",
                        .check = check_tenths};
const OptionRow kReport{
    .name = "--report",
    .form = ValueForm::kAny,
    .placeholder = "LIST",
    .help = "report options, comma-separated: coa, cod, exception,\nexpiration (each also "
            "-with-data, -with-full-data),\npass-msg-id, pass-correl-id, discard-msg, none",
    .check = check_report};

const OptionRow kGetCount{.name = "--count",
                          .form = ValueForm::kNumber,
                          .placeholder = "N",
                          .lo = 1,
                          .hi = kMaxDepthLimit,
                          .help = "take at most N messages"};
const OptionRow kGetAll{.name = "--all", .help = "take messages until the queue is empty"};
const OptionRow kGetWait{.name = "--wait",
                         .form = ValueForm::kSeconds,
                         .placeholder = "SECONDS",
                         .hi = kDay * 1000,
                         .help = "wait up to this long for each message",
                         .default_note = "default 0; decimals allowed"};
const OptionRow kGetJson{.name = "--json",
                         .help = "print a JSON array: per message its descriptor\n(msg_id, "
                                 "correl_id, format, priority, persistent,\nput_time, ...) and its "
                                 "data, as text or as hex with\ndata_hex true"};
const OptionRow kBrowseCount{.name = "--count",
                             .form = ValueForm::kNumber,
                             .placeholder = "N",
                             .lo = 1,
                             .hi = kMaxDepthLimit,
                             .help = "print at most the first N messages\n",
                             .default_note = "default all"};
const OptionRow kBrowseJson{.name = "--json", .help = "print a JSON array, as get does"};
const OptionRow kInterval{.name = "--interval",
                          .form = ValueForm::kSeconds,
                          .placeholder = "SECONDS",
                          .lo = 100,
                          .hi = 3600 * 1000,
                          .help = "time between refreshes",
                          .default_note = "default 2"};
const OptionRow kWatchCount{.name = "--count",
                            .form = ValueForm::kNumber,
                            .placeholder = "N",
                            .lo = 1,
                            .hi = kMaxDepthLimit,
                            .help = "stop after N refreshes"};
const OptionRow kQueuePatterns{.name = "--queues",
                               .form = ValueForm::kAny,
                               .placeholder = "PATTERN",
                               .help = "only the queues whose names match, as a shell pattern\n"
                                       "('DEMO.*'); several patterns comma-separated",
                               .check = check_patterns};
const OptionRow kWatchJson{.name = "--json",
                           .help = "print one JSON object per refresh, one per line"};

const OptionRow kChannelName{
    .name = "--name",
    .form = ValueForm::kName,
    .placeholder = "NAME",
    .lo = 1,
    .hi = static_cast<std::int64_t>(channel::kChannelNameLength),
    .help = "the channel's name (default: XMITQ, cut to 20 characters)"};
const OptionRow kBatch{.name = "--batch",
                       .form = ValueForm::kNumber,
                       .placeholder = "N",
                       .lo = 1,
                       .hi = 10000,
                       .help = "messages per unit of work",
                       .default_note = "default 50"};
const OptionRow kChannelWait{.name = "--wait",
                             .form = ValueForm::kNumber,
                             .placeholder = "SECONDS",
                             .hi = kDay,
                             .help = "wait this long for more messages\nbefore ending",
                             .default_note = "default 0"};
const OptionRow kContinuous{
    .name = "--continuous",
    .help = "run until stopped, as a service: wait for messages\nfor as long as it runs, and when "
            "the channel has to\nstop, say why on standard error and start it again\nafter "
            "--retry; SIGINT or SIGTERM end it with status 0"};
const OptionRow kRetry{.name = "--retry",
                       .form = ValueForm::kSeconds,
                       .placeholder = "SECONDS",
                       .lo = 100,
                       .hi = 3600 * 1000,
                       .help = "with --continuous: the pause before starting again\nafter a failure",
                       .default_note = "default 10"};

}  // namespace kxqm::tool
