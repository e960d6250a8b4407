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

// The length bounds of a row are signed 64-bit numbers, so the unsigned kNameLength is converted
// once here and shared by the name rows below.
constexpr std::int64_t kName = static_cast<std::int64_t>(kNameLength);
// This is one day in seconds. Rows made by seconds_row have their limits in milliseconds, so they
// multiply it by 1000; a number_row in whole seconds takes it as it is.
constexpr std::int64_t kDay = 86400;

// Like the other checks here, it returns true with *error untouched, or writes a message that
// starts with the option's name and returns false. Both --url rows, create's and attach's, share
// it.
bool check_url(const OptionRow& row, OptionValue* value, std::string* error) {
  // An empty value is answered before url_problem is asked, so the user is told which kind of URL
  // is wanted.
  if (value->text.empty()) {
    *error = row.name + std::string(" needs a postgresql:// URL");
    return false;
  }
  // url_problem describes what is wrong; an empty description means that the URL is accepted.
  const std::string problem = admin::url_problem(value->text);
  if (!problem.empty()) *error = row.name + (": " + problem);
  return problem.empty();
}

// This works like check_url but has no answer of its own for an empty name, which goes to
// schema_problem like any other value.
bool check_schema(const OptionRow& row, OptionValue* value, std::string* error) {
  const std::string problem = admin::schema_problem(value->text);
  if (!problem.empty()) *error = row.name + (": " + problem);
  return problem.empty();
}

// The longest length allowed comes from row.hi, so a row that uses this check has to set hi
// itself, as kCorrelId does.
bool check_correl_id(const OptionRow& row, OptionValue* value, std::string* error) {
  const std::string& hex = value->text;
  // Two digits make one byte, hence the even count: 'A1B2' passes as two bytes, while 'ABC' and an
  // empty value are refused.
  const bool ok = !hex.empty() && hex.size() <= static_cast<std::size_t>(row.hi) &&
                  hex.size() % 2 == 0 && std::all_of(hex.begin(), hex.end(), [](char c) {
                    // The cast matters because isxdigit is undefined for negative values, which a
                    // plain char above 0x7f can be.
                    return std::isxdigit(static_cast<unsigned char>(c));
                  });
  if (!ok)
    *error = row.name + std::string(" needs 2 to ") + std::to_string(row.hi) +
             " hex digits, an even number of them, not '" + hex + "'";
  return ok;
}

// An empty value passes, since its size is within row.hi and all_of is true for an empty range;
// that is how '--format=' asks for no format.
bool check_format(const OptionRow& row, OptionValue* value, std::string* error) {
  const std::string& f = value->text;
  // The range runs from space to '~'. Bytes from 0x80 up fail whether char is signed (they are
  // negative, below 0x20) or unsigned (they are above 0x7e).
  const bool ok = f.size() <= static_cast<std::size_t>(row.hi) &&
                  std::all_of(f.begin(), f.end(), [](char c) { return c >= 0x20 && c <= 0x7e; });
  if (!ok)
    *error = row.name + std::string(" needs at most ") + std::to_string(row.hi) +
             " printable characters, not '" + f + "'";
  return ok;
}

// The descriptor counts tenths of a second.
bool check_tenths(const OptionRow& row, OptionValue* value, std::string* error) {
  // The number is in milliseconds here, so a tenth is 100: 1.5 seconds is 1500 and passes, 1.25
  // seconds is 1250 and is refused rather than rounded.
  if (value->number % 100 == 0) return true;
  *error = row.name + std::string(" counts tenths of a second, not '") + value->text + "'";
  return false;
}

// The name is an owned string because the '-with-data' and '-with-full-data' forms are put
// together at run time.
struct ReportWord {
  std::string name;
  KXLONG value;
};

// The words --report takes: none, each kind of report in its three forms,
// and the options that shape reports, from the queue manager's own tables.
std::vector<ReportWord> report_words() {
  std::vector<ReportWord> words = {{"none", KXRO_NONE}};
  // Each family adds three words, so a family added to the queue manager's table is understood by
  // --report without a change here.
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
  // The sum starts from KXRO_NONE, so the word none changes nothing when it stands beside others.
  KXLONG report = KXRO_NONE;
  // The test is <= so that an empty word at the end is looked at too. For 'coa,' the second round
  // starts at 4, the list's size, finds an empty word and refuses it; an empty list fails the same
  // way.
  for (std::size_t at = 0; at <= list.size();) {
    std::size_t comma = list.find(',', at);
    if (comma == std::string::npos) comma = list.size();
    const std::string word = list.substr(at, comma - at);
    // Words must match exactly, in lower case and without spaces around the commas.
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
    // After the last word comma equals the list's size, so this moves one past it and ends the
    // loop.
    at = comma + 1;
  }
  // The options are stored only once every word is known; a refused list leaves the number as it
  // was.
  value->number = report;
  return true;
}

bool check_patterns(const OptionRow& row, OptionValue* value, std::string* error) {
  // Only an empty value or one made of commas alone is refused. 'A,,B' passes with its empty
  // middle item.
  if (value->text.find_first_not_of(',') != std::string::npos) return true;
  *error = row.name + std::string(" needs one or more patterns such as 'DEMO.*', comma-separated");
  return false;
}

}  // namespace

// A const object at namespace scope is private to its file unless an earlier declaration says
// extern. Each row from here on therefore needs its line in command_options.h, or other files fail
// to link.
const OptionRow kDefaultOption = flag_row("--default", "make it the default queue manager");
const OptionRow kShowJson = flag_row("--json", "print JSON for scripts");
const OptionRow kHexOption = flag_row("--hex", "print every message's data in hex");

const OptionRow kCreateUrl = checked_row(
    "--url", "URL", check_url,
    "the database, as postgresql://USER@HOST:PORT/DB; the\nURL must not carry a password: libpq "
    "takes it from\n~/.pgpass (or PGPASSFILE) or PGPASSWORD");
const OptionRow kCreateSchema = checked_row(
    "--schema", "NAME", check_schema, "the schema to create", "default kxqm_ and QM in lower case");
const OptionRow kAttachUrl =
    checked_row("--url", "URL", check_url, "the database (no password in it; see create)");
const OptionRow kAttachSchema =
    checked_row("--schema", "NAME", check_schema, "its schema, if it was created with --schema");
const OptionRow kForce = flag_row("--force",
                                  "delete it even while applications are connected;\nan "
                                  "embedded one is not opened, however damaged");
const OptionRow kConnections = flag_row("--connections",
                                        "list the connections to QM instead: the process,\n"
                                        "machine and program of each, and when it connected");
const OptionRow kShowNames = flag_row(
    "--names", "print only the names of the queue managers, or of QM's\nqueues, one per line");
const OptionRow kShowProcessNames = flag_row("--names", "print only their names, one per line");

const OptionRow kQueueType = choice_row(
    "--type",
    {{"local", KXQT_LOCAL}, {"model", KXQT_MODEL}, {"alias", KXQT_ALIAS}, {"remote", KXQT_REMOTE}},
    "the kind of queue", "default local");
const OptionRow kModel = flag_row("--model", "the same as --type model");
const OptionRow kPurge = flag_row("--purge", "remove it with its messages");

// The lambda is called at once: it lets the row be const although a field is set after checked_row
// has made it. There is no check function, hence nullptr.
const OptionRow kPutFile = [] {
  OptionRow row = checked_row("--file", "F", nullptr, "put the bytes of file F as one message");
  row.completes = Completes::kFile;
  return row;
}();
const OptionRow kPutPriority =
    number_row("--priority", "N", 0, kMaxPriority, "message priority", "default: the queue's");
const OptionRow kPutPersistent =
    choice_row("--persistent", {{"yes", KXPER_PERSISTENT}, {"no", KXPER_NOT_PERSISTENT}},
               "whether the messages are persistent", "default: the queue's");
const OptionRow kCorrelId = [] {
  OptionRow row = checked_row("--correl-id", "HEX", check_correl_id,
                              "correlation identifier, up to 48 hex digits (padded\nwith zero "
                              "bytes)");
  // Each byte of the field takes two hex digits. The 48 in the help is written by hand and has to
  // follow if the field's size changes.
  row.hi = 2 * sizeof(KXMD::CorrelId);
  return row;
}();
const OptionRow kFormat = [] {
  OptionRow row = checked_row("--format", "NAME", check_format,
                              "format name, at most 8 characters (default KXSTR;\n--format= for "
                              "none)");
  row.hi = sizeof(KXMD::Format);
  return row;
}();
const OptionRow kReplyTo =
    name_row("--reply-to", "Q", 1, kName, Completes::kQueue, "the queue replies and reports go to");
const OptionRow kReplyToQmgr = name_row("--reply-to-qmgr", "QM", 1, kName, Completes::kQmgr,
                                        "the queue manager of that queue (default: this one)");
// This row takes either a word or a number, so it is filled in field by field; lo and hi bound a
// number. Designated initializers must keep the order in which OptionRow declares its members.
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
const OptionRow kExpiry = [] {
  // The limits are in milliseconds: from one tenth to 0x7fffffff tenths, which is 214748364700.
  // The cast comes before the multiplication because that product does not fit in 32 bits.
  OptionRow row = seconds_row("--expiry", 100, static_cast<std::int64_t>(0x7fffffff) * 100,
                              "the message expires unless got within this long",
                              "tenths allowed; default never");
  row.check = check_tenths;
  return row;
}();
// The words in this help are written by hand, while check_report takes its words from the tables,
// so a new word has to be added here as well.
const OptionRow kReport = checked_row(
    "--report", "LIST", check_report,
    "report options, comma-separated: coa, cod, exception,\nexpiration (each also -with-data, "
    "-with-full-data),\npass-msg-id, pass-correl-id, discard-msg, none");

// The lower limit of 1 keeps --count apart from the -1 by which message_count in get.cpp stands
// for all messages.
const OptionRow kGetCount =
    number_row("--count", "N", 1, kMaxDepthLimit, "take at most N messages");
const OptionRow kGetAll = flag_row("--all", "take messages until the queue is empty");
// The upper limit is one day, 86400000 ms. The default in the note is only text; run_get passes
// its own fallback of 0, so the two have to be changed together.
const OptionRow kGetWait =
    seconds_row("--wait", 0, kDay * 1000, "wait up to this long for each message",
                "default 0; decimals allowed");
const OptionRow kGetJson = flag_row(
    "--json",
    "print a JSON array: per message its descriptor\n(msg_id, correl_id, format, priority, "
    "persistent,\nput_time, ...) and its data, as text or as hex with\ndata_hex true");
// Browse has its own row because leaving out --count means all messages there but one message for
// get.
const OptionRow kBrowseCount = number_row("--count", "N", 1, kMaxDepthLimit,
                                          "print at most the first N messages\n", "default all");
const OptionRow kBrowseJson = flag_row("--json", "print a JSON array, as get does");
const OptionRow kInterval =
    seconds_row("--interval", 100, 3600 * 1000, "time between refreshes", "default 2");
const OptionRow kWatchCount =
    number_row("--count", "N", 1, kMaxDepthLimit, "stop after N refreshes");
const OptionRow kQueuePatterns =
    checked_row("--queues", "PATTERN", check_patterns,
                "only the queues whose names match, as a shell pattern\n('DEMO.*'); several "
                "patterns comma-separated");
const OptionRow kWatchJson = flag_row("--json", "print one JSON object per refresh, one per line");

const OptionRow kChannelName =
    name_row("--name", "NAME", 1, static_cast<std::int64_t>(channel::kChannelNameLength),
             Completes::kNothing, "the channel's name (default: XMITQ, cut to 20 characters)");
const OptionRow kBatch =
    number_row("--batch", "N", 1, 10000, "messages per unit of work", "default 50");
// Unlike the --wait of get, this one is in whole seconds, so kDay is not multiplied.
const OptionRow kChannelWait = number_row(
    "--wait", "SECONDS", 0, kDay, "wait this long for more messages\nbefore ending", "default 0");
const OptionRow kContinuous = flag_row(
    "--continuous",
    "run until stopped, as a service: wait for messages\nfor as long as it runs, and when the "
    "channel has to\nstop, say why on standard error and start it again\nafter --retry; SIGINT "
    "or SIGTERM end it with status 0");
// The limits are in milliseconds again, from a tenth of a second to one hour.
const OptionRow kRetry = seconds_row("--retry", 100, 3600 * 1000,
                                     "with --continuous: the pause before starting again\nafter "
                                     "a failure",
                                     "default 10");

}  // namespace kxqm::tool
