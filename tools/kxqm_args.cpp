// kxqm_args.cpp: command line parsing and the queue attribute options.
#include "kxqm_args.h"

#include <algorithm>
#include <cstdint>

#include "engine/defaults.h"

namespace kxqm::tool {

namespace {

bool contains(const std::vector<std::string>& v, const std::string& s) {
  return std::find(v.begin(), v.end(), s) != v.end();
}

// A whole number within [lo, hi], digits only.
bool parse_number(const std::string& option, const std::string& text, std::int64_t lo,
                  std::int64_t hi, std::int32_t* out, std::string* error) {
  // The message is built before any check because both failure paths below hand back the same
  // text; *out is left untouched on either of them.
  std::string problem = option + " needs a whole number from " + std::to_string(lo) + " to " +
                        std::to_string(hi) + ", not '" + text + "'";
  // At most ten digits get through, so the largest value reaching stoll is 9999999999, which fits
  // in 64 bits and cannot make it throw. Signs, spaces and the empty string fail here too, and so
  // does 5 written with ten leading zeros, since that is eleven characters.
  if (text.empty() || text.size() > 10 ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    *error = problem;
    return false;
  }
  std::int64_t v = std::stoll(text);
  // The range is compared in 64 bits, before the narrowing cast, so 9999999999 is refused instead
  // of wrapping. For the cast to be exact, lo and hi must themselves fit in 32 bits.
  if (v < lo || v > hi) {
    *error = problem;
    return false;
  }
  *out = static_cast<std::int32_t>(v);
  return true;
}

// One of two words, meaning 0 and 1.
bool parse_choice(const std::string& option, const std::string& text, const char* zero,
                  const char* one, std::int32_t* out, std::string* error) {
  // The match is exact and case-sensitive: for a no/yes option, "Yes" is refused.
  if (text == zero) {
    *out = 0;
    return true;
  }
  if (text == one) {
    *out = 1;
    return true;
  }
  *error = option + " needs '" + zero + "' or '" + one + "', not '" + text + "'";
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
  const char* zero;
  const char* one;
};

// Both queue_option_names and queue_changes walk this table, so a row added here is at once listed
// as an option and turned into a change.
const NumberOption kNumberOptions[] = {
    {"--max-depth", QueueInt::kMaxDepth, 0, kMaxDepthLimit},
    {"--max-msg-length", QueueInt::kMaxMsgLength, 0, kMaxMsgLengthLimit},
    {"--priority", QueueInt::kDefPriority, 0, kMaxPriority},
    {"--trigger-depth", QueueInt::kTriggerDepth, 1, kMaxDepthLimit},
};

// Values are given in the order of the attribute's 0 and 1.
const ChoiceOption kChoiceOptions[] = {
    {"--persistent", QueueInt::kDefPersistence, "no", "yes"},
    {"--sequence", QueueInt::kDeliverySequence, "priority", "fifo"},
    {"--get", QueueInt::kInhibitGet, "enabled", "inhibited"},
    {"--put", QueueInt::kInhibitPut, "enabled", "inhibited"},
    {"--shareable", QueueInt::kShareability, "no", "yes"},
    {"--trigger", QueueInt::kTriggerControl, "off", "on"},
};

}  // namespace

bool parse_args(int argc, char** argv, int first, const OptionSpec& spec, Args* out,
                std::string* error) {
  for (int i = first; i < argc; ++i) {
    std::string a = argv[i];
    // rfind with position 0 matches only a leading "--". A bare "--" and single-dash arguments
    // such as "-x" therefore count as positional words.
    if (a.rfind("--", 0) != 0 || a == "--") {
      out->words.push_back(a);
      continue;
    }
    std::string value;
    bool inline_value = false;
    // Only the first '=' splits, so --description=a=b gives the value "a=b".
    if (auto eq = a.find('='); eq != std::string::npos) {
      value = a.substr(eq + 1);
      a = a.substr(0, eq);
      inline_value = true;
    }
    if (contains(spec.with_value, a)) {
      if (!inline_value) {
        if (i + 1 >= argc) {
          *error = a + " needs a value";
          return false;
        }
        // The next argument is taken whatever it looks like, even if it starts with "--", and ++i
        // keeps the loop from reading it again. A repeated option overwrites its earlier value.
        value = argv[++i];
      }
      out->options[a] = value;
    } else if (contains(spec.flags, a) && !inline_value) {
      // The entry exists only so that Args::has finds the flag. A flag written with "=value" does
      // not get here and is reported as unknown.
      out->options[a] = "";
    } else {
      *error = "unknown option " + a + "; see --help";
      return false;
    }
  }
  return true;
}

const std::vector<std::string>& queue_option_names() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> v;
    for (const auto& o : kNumberOptions) v.push_back(o.name);
    for (const auto& o : kChoiceOptions) v.push_back(o.name);
    // These two have no table row; queue_changes looks them up by the same literal names.
    v.push_back("--description");
    v.push_back("--trigger-data");
    return v;
  }();
  return names;
}

bool queue_changes(const Args& args, std::vector<QueueIntChange>* ints,
                   std::vector<QueueTextChange>* texts, std::string* error) {
  // Changes are appended in table order, not command line order, and an option that is absent adds
  // nothing. After a failure the lists may already hold the changes parsed before it.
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
    if (!parse_choice(o.name, it->second, o.zero, o.one, &v, error)) return false;
    ints->push_back({o.attribute, v});
  }
  if (auto it = args.options.find("--description"); it != args.options.end())
    texts->push_back({QueueText::kDescription, it->second});
  if (auto it = args.options.find("--trigger-data"); it != args.options.end())
    texts->push_back({QueueText::kTriggerData, it->second});
  for (const auto& t : *texts) {
    // size() counts bytes, so a character that takes two bytes in UTF-8 uses up two of the 64.
    if (t.value.size() > 64) {
      *error = "descriptions and trigger data take at most 64 characters";
      return false;
    }
    // Without the cast, bytes from 0x80 up would be negative where char is signed, and accented
    // text would be taken for control characters.
    if (std::any_of(t.value.begin(), t.value.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x20; })) {
      *error = "descriptions and trigger data cannot hold control characters";
      return false;
    }
  }
  return true;
}

}  // namespace kxqm::tool
