// args.cpp: command line parsing and the queue attribute options.
#include "args.h"

#include <getopt.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <map>
#include <string_view>

#include "engine/defaults.h"
#include "engine/names.h"
#include "kxic.h"

namespace kxqm::tool {

namespace {

// getopt_long's code for the options of a spec: this plus their index.
constexpr int kFirstOption = 0x1000;

// A whole number within [lo, hi], digits only.
bool parse_number(const std::string& option, const std::string& text, std::int64_t lo,
                  std::int64_t hi, std::int32_t* out, std::string* error) {
  std::string problem = option + " needs a whole number from " + std::to_string(lo) + " to " +
                        std::to_string(hi) + ", not '" + text + "'";
  if (text.empty() || text.size() > 10 ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    *error = problem;
    return false;
  }
  std::int64_t v = std::stoll(text);
  if (v < lo || v > hi) {
    *error = problem;
    return false;
  }
  *out = static_cast<std::int32_t>(v);
  return true;
}

// One of a list of words, meaning its position in the list.
bool parse_choice(const std::string& option, const std::string& text,
                  const std::vector<const char*>& words, std::int32_t* out, std::string* error) {
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (text == words[i]) {
      *out = static_cast<std::int32_t>(i);
      return true;
    }
  }
  std::string list;
  for (std::size_t i = 0; i < words.size(); ++i)
    list += (i == 0 ? "'" : i + 1 == words.size() ? " or '" : ", '") + std::string(words[i]) + "'";
  *error = option + " needs " + list + ", not '" + text + "'";
  return false;
}

struct NumberOption {
  const char* name;
  QueueInt attribute;
  std::int64_t lo;
  std::int64_t hi;
};

struct ChoiceOption {
  const char* name;
  QueueInt attribute;
  std::vector<const char*> words;  // the value of each word is its position
};

struct NameOption {
  const char* name;
  QueueText attribute;
};

const NumberOption kNumberOptions[] = {
    {"--max-depth", QueueInt::kMaxDepth, 0, kMaxDepthLimit},
    {"--max-msg-length", QueueInt::kMaxMsgLength, 0, kMaxMsgLengthLimit},
    {"--priority", QueueInt::kDefPriority, 0, kMaxPriority},
    {"--trigger-depth", QueueInt::kTriggerDepth, 1, kMaxDepthLimit},
    {"--trigger-priority", QueueInt::kTriggerMsgPriority, 0, kMaxPriority},
    {"--depth-high-limit", QueueInt::kDepthHighLimit, 0, 100},
    {"--depth-low-limit", QueueInt::kDepthLowLimit, 0, 100},
    {"--service-interval", QueueInt::kServiceInterval, 0, kMaxServiceInterval},
};

// Values are given in the order of the attribute's 0, 1 and so on.
const ChoiceOption kChoiceOptions[] = {
    {"--persistent", QueueInt::kDefPersistence, {"no", "yes"}},
    {"--sequence", QueueInt::kDeliverySequence, {"priority", "fifo"}},
    {"--get", QueueInt::kInhibitGet, {"enabled", "inhibited"}},
    {"--put", QueueInt::kInhibitPut, {"enabled", "inhibited"}},
    {"--shareable", QueueInt::kShareability, {"no", "yes"}},
    {"--trigger", QueueInt::kTriggerControl, {"off", "on"}},
    {"--trigger-type", QueueInt::kTriggerType, {"none", "first", "every", "depth"}},
    {"--usage", QueueInt::kUsage, {"normal", "transmission"}},
    {"--depth-high-event", QueueInt::kDepthHighEvent, {"disabled", "enabled"}},
    {"--depth-low-event", QueueInt::kDepthLowEvent, {"disabled", "enabled"}},
    {"--depth-max-event", QueueInt::kDepthMaxEvent, {"disabled", "enabled"}},
    {"--service-interval-event", QueueInt::kServiceIntervalEvent, {"none", "high", "ok"}},
};

// Options naming other objects; an empty value clears the name.
const NameOption kNameOptions[] = {
    {"--initiation-queue", QueueText::kInitiationQueue},
    {"--process", QueueText::kProcessName},
    {"--base", QueueText::kBaseQueueName},
    {"--remote-queue", QueueText::kRemoteQueueName},
    {"--remote-qmgr", QueueText::kRemoteQmgrName},
    {"--xmit-queue", QueueText::kXmitQueueName},
};

struct QmgrEventOption {
  const char* name;
  QmgrInt attribute;
};

const QmgrEventOption kQmgrEventOptions[] = {
    {"--inhibit-events", QmgrInt::kInhibitEvent},
    {"--local-events", QmgrInt::kLocalEvent},
    {"--remote-events", QmgrInt::kRemoteEvent},
    {"--performance-events", QmgrInt::kPerformanceEvent},
    {"--channel-events", QmgrInt::kChannelEvent},
    {"--start-stop-events", QmgrInt::kStartStopEvent},
};

bool check_name(const std::string& option, const std::string& value, std::string* error) {
  if (value.empty() || valid_object_name(value)) return true;
  *error =
      option + " needs a name of 1 to 48 characters from A-Z a-z 0-9 . _ / %, not '" + value + "'";
  return false;
}

// Free text: length limit, no control characters.
bool check_text(const std::string& option, const std::string& value, std::size_t limit,
                std::string* error) {
  if (value.size() > limit) {
    *error = option + " takes at most " + std::to_string(limit) + " characters";
    return false;
  }
  if (std::any_of(value.begin(), value.end(),
                  [](char c) { return static_cast<unsigned char>(c) < 0x20; })) {
    *error = option + " cannot hold control characters";
    return false;
  }
  return true;
}

}  // namespace

bool parse_whole_number(const std::string& option, const std::string& text, std::int64_t lo,
                        std::int64_t hi, std::int32_t* out, std::string* error) {
  return parse_number(option, text, lo, hi, out, error);
}

bool parse_seconds(const std::string& option, const std::string& text, std::int64_t lo_ms,
                   std::int64_t hi_ms, std::int64_t* ms, std::string* error) {
  auto seconds = [](std::int64_t v) {
    std::string s = std::to_string(v / 1000);
    if (v % 1000 != 0) {
      std::string frac = std::to_string(1000 + v % 1000).substr(1);
      while (frac.back() == '0') frac.pop_back();
      s += "." + frac;
    }
    return s;
  };
  const std::string problem = option + " needs a number of seconds from " + seconds(lo_ms) +
                              " to " + seconds(hi_ms) + ", not '" + text + "'";
  const std::size_t dot = text.find('.');
  const std::string whole = text.substr(0, dot);
  const std::string frac = dot == std::string::npos ? "" : text.substr(dot + 1);
  auto digits = [](const std::string& d) {
    return std::all_of(d.begin(), d.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  if (whole.empty() || whole.size() > 9 || !digits(whole) || frac.size() > 3 || !digits(frac) ||
      (dot != std::string::npos && frac.empty())) {
    *error = problem;
    return false;
  }
  std::int64_t v = std::stoll(whole) * 1000;
  if (!frac.empty()) v += std::stoll((frac + "00").substr(0, 3));
  if (v < lo_ms || v > hi_ms) {
    *error = problem;
    return false;
  }
  *ms = v;
  return true;
}

namespace {

// Edits (insert, delete, change, swap two neighbours) that turn a into b.
std::size_t edit_distance(std::string_view a, std::string_view b) {
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      d[i][j] = std::min(
          {d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  }
  return d[a.size()][b.size()];
}

// The known names that given may have been meant as: those it begins, and
// those a slip or two away.
std::vector<std::string> close_matches(const std::string& given,
                                       const std::vector<std::string>& known) {
  std::vector<std::string> matches;
  if (given.empty()) return matches;
  const std::size_t allowed = given.size() <= 4 ? 1 : 2;
  for (const auto& k : known)
    if (k.starts_with(given) || edit_distance(given, k) <= allowed) matches.push_back(k);
  return matches;
}

}  // namespace

std::string did_you_mean(const std::string& given, const std::vector<std::string>& known) {
  const std::vector<std::string> matches = close_matches(given, known);
  if (matches.empty()) return "";
  std::string text = "; did you mean ";
  const std::size_t shown = std::min<std::size_t>(matches.size(), 4);
  for (std::size_t i = 0; i < shown; ++i) {
    if (i > 0) text += i + 1 == shown ? " or " : ", ";
    text += matches[i];
  }
  return text + "?";
}

bool parse_args(int argc, char** argv, int first, const OptionSpec& spec, Args* out,
                std::string* error) {
  // getopt_long reads --name, --name=value, --name value, unique
  // abbreviations and "--", with options and words in any order.  Every
  // other argument that starts with one dash is a word (a message text
  // "-5"), or -h: getopt sees a stand-in without the dash in its place, so
  // that it never reads it as short options.  The stand-ins are told apart
  // by their address.
  std::vector<std::string> known;
  std::vector<option> options;
  for (const auto& name : spec.with_value) known.push_back(name);
  for (const auto& name : spec.flags) known.push_back(name);
  for (std::size_t k = 0; k < known.size(); ++k)
    options.push_back({known[k].c_str() + 2,
                       k < spec.with_value.size() ? required_argument : no_argument, nullptr,
                       static_cast<int>(kFirstOption + k)});
  options.push_back({nullptr, 0, nullptr, 0});

  std::vector<char*> args = {argv[0]};
  std::deque<std::string> stand_ins;
  std::map<const char*, std::string> dashed;  // stand-in -> what was given
  bool ended = false;
  for (int i = first; i < argc; ++i) {
    char* a = argv[i];
    if (std::string_view(a) == "--") ended = true;
    if (!ended && a[0] == '-' && a[1] != '-' && a[1] != '\0') {
      stand_ins.push_back(a + 1);
      dashed[stand_ins.back().c_str()] = a;
      args.push_back(stand_ins.back().data());
    } else {
      args.push_back(a);
    }
  }
  args.push_back(nullptr);
  auto given = [&](const char* text) {
    auto it = dashed.find(text);
    return it == dashed.end() ? std::string(text) : it->second;
  };
  auto word = [&](const char* text) {
    std::string w = given(text);
    if (w == "-h" && dashed.count(text) != 0)
      out->options["--help"] = "";
    else
      out->words.push_back(w);
  };

  const int count = static_cast<int>(args.size()) - 1;
  optind = 0;  // start afresh: glibc keeps state between calls
  opterr = 0;
  int index = -1;
  for (;;) {
    const int c = getopt_long(count, args.data(), "-:", options.data(), &index);
    if (c == -1) break;
    if (c == 1) {
      word(optarg);
    } else if (c >= kFirstOption) {
      const std::string& name = known[static_cast<std::size_t>(c - kFirstOption)];
      out->options[name] = optarg != nullptr ? given(optarg) : "";
    } else {
      const std::string text = optind > 0 && optind <= count ? args[optind - 1] : "";
      const std::string name = text.substr(0, text.find('='));
      if (c == ':' && optopt >= kFirstOption) {
        *error = known[static_cast<std::size_t>(optopt - kFirstOption)] + " needs a value";
      } else if (optopt >= kFirstOption) {
        *error = known[static_cast<std::size_t>(optopt - kFirstOption)] + " takes no value";
      } else if (const auto matches = close_matches(name, known);
                 matches.size() > 1 &&
                 std::all_of(matches.begin(), matches.end(),
                             [&](const auto& m) { return m.starts_with(name); })) {
        *error = "option " + name + " is short for more than one" + did_you_mean(name, known);
      } else {
        *error = "unknown option " + name + did_you_mean(name, known);
      }
      return false;
    }
  }
  for (int i = optind; i < count; ++i) word(args[i]);
  return true;
}

const std::vector<std::string>& queue_option_names() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> v;
    for (const auto& o : kNumberOptions) v.push_back(o.name);
    for (const auto& o : kChoiceOptions) v.push_back(o.name);
    for (const auto& o : kNameOptions) v.push_back(o.name);
    v.push_back("--description");
    v.push_back("--trigger-data");
    return v;
  }();
  return names;
}

bool queue_changes(const Args& args, std::vector<QueueIntChange>* ints,
                   std::vector<QueueTextChange>* texts, std::string* error) {
  for (const auto& o : kNumberOptions) {
    auto it = args.options.find(o.name);
    if (it == args.options.end()) continue;
    std::int32_t v;
    if (!parse_number(o.name, it->second, o.lo, o.hi, &v, error)) return false;
    ints->push_back({o.attribute, v});
  }
  for (const auto& o : kChoiceOptions) {
    auto it = args.options.find(o.name);
    if (it == args.options.end()) continue;
    std::int32_t v;
    if (!parse_choice(o.name, it->second, o.words, &v, error)) return false;
    ints->push_back({o.attribute, v});
  }
  for (const auto& o : kNameOptions) {
    auto it = args.options.find(o.name);
    if (it == args.options.end()) continue;
    if (!check_name(o.name, it->second, error)) return false;
    texts->push_back({o.attribute, it->second});
  }
  for (const char* o : {"--description", "--trigger-data"}) {
    auto it = args.options.find(o);
    if (it == args.options.end()) continue;
    if (!check_text(o, it->second, 64, error)) return false;
    texts->push_back({o[2] == 'd' ? QueueText::kDescription : QueueText::kTriggerData, it->second});
  }
  return true;
}

const std::vector<std::string>& qmgr_option_names() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> v = {"--description", "--dead-letter-queue", "--default-xmit-queue"};
    for (const auto& o : kQmgrEventOptions) v.push_back(o.name);
    return v;
  }();
  return names;
}

bool qmgr_changes(const Args& args, QmgrDefinition* qmgr, bool* changed, std::string* error) {
  *changed = false;
  for (const auto& o : kQmgrEventOptions) {
    auto it = args.options.find(o.name);
    if (it == args.options.end()) continue;
    std::int32_t v;
    if (!parse_choice(o.name, it->second, {"disabled", "enabled"}, &v, error)) return false;
    qmgr->set(o.attribute, v);
    *changed = true;
  }
  struct Text {
    const char* option;
    QmgrText attribute;
    bool is_name;
  };
  for (const Text& t : {Text{"--description", QmgrText::kDescription, false},
                        Text{"--dead-letter-queue", QmgrText::kDeadLetterQueue, true},
                        Text{"--default-xmit-queue", QmgrText::kDefXmitQueue, true}}) {
    auto it = args.options.find(t.option);
    if (it == args.options.end()) continue;
    if (t.is_name ? !check_name(t.option, it->second, error)
                  : !check_text(t.option, it->second, 64, error))
      return false;
    qmgr->set_text(t.attribute, it->second);
    *changed = true;
  }
  return true;
}

const std::vector<std::string>& process_option_names() {
  static const std::vector<std::string> names = {"--appl-type", "--appl-id", "--env-data",
                                                 "--user-data", "--description"};
  return names;
}

bool process_changes(const Args& args, ProcessDefinition* process, bool* changed,
                     std::string* error) {
  *changed = false;
  if (auto it = args.options.find("--appl-type"); it != args.options.end()) {
    std::int32_t v;
    if (it->second == "posix") {
      process->appl_type = KXAT_POSIX;
    } else if (it->second == "script") {
      process->appl_type = KXAT_SCRIPT;
    } else if (parse_number("--appl-type", it->second, 0, KXAT_USER_LAST, &v, error)) {
      process->appl_type = v;
    } else {
      *error = "--appl-type needs 'posix', 'script' or a number from 0 to " +
               std::to_string(KXAT_USER_LAST) + ", not '" + it->second + "'";
      return false;
    }
    *changed = true;
  }
  struct Text {
    const char* option;
    std::string ProcessDefinition::*field;
    std::size_t limit;
  };
  for (const Text& t : {Text{"--appl-id", &ProcessDefinition::appl_id, 256},
                        Text{"--env-data", &ProcessDefinition::env_data, 128},
                        Text{"--user-data", &ProcessDefinition::user_data, 128},
                        Text{"--description", &ProcessDefinition::description, 64}}) {
    auto it = args.options.find(t.option);
    if (it == args.options.end()) continue;
    if (!check_text(t.option, it->second, t.limit, error)) return false;
    process->*t.field = it->second;
    *changed = true;
  }
  return true;
}

}  // namespace kxqm::tool
