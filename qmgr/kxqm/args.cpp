// args.cpp: command line parsing.
#include "args.h"

#include <getopt.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <map>
#include <string_view>

namespace kxqm::tool {

namespace {

// getopt_long's code for the options of a spec: this plus their index.
constexpr int kFirstOption = 0x1000;

// A whole number within [lo, hi], digits only.
bool parse_number(const std::string& option, const std::string& text, std::int64_t lo,
                  std::int64_t hi, std::int32_t* out, std::string* error) {
  std::string problem = option + " needs a whole number from " + std::to_string(lo) + " to " +
                        std::to_string(hi) + ", not '" + text + "'";
  // The cap of ten characters keeps std::stoll from overflowing, as 9999999999 fits in 64 bits. It
  // counts leading zeros too, so "00000000005" is refused. A sign is not a digit, so "-5" fails
  // here.
  if (text.empty() || text.size() > 10 ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    *error = problem;
    return false;
  }
  std::int64_t v = std::stoll(text);
  // Compared in 64 bits, before the cast: with a hi of 100, 4294967297 is refused instead of
  // wrapping to 1. The callers' lo and hi must fit in 32 bits themselves.
  if (v < lo || v > hi) {
    *error = problem;
    return false;
  }
  *out = static_cast<std::int32_t>(v);
  return true;
}

}  // namespace

bool parse_whole_number(const std::string& option, const std::string& text, std::int64_t lo,
                        std::int64_t hi, std::int32_t* out, std::string* error) {
  return parse_number(option, text, lo, hi, out, error);
}

std::string decimal_seconds(std::int64_t ms) {
  std::string s = std::to_string(ms / 1000);
  if (ms % 1000 != 0) {
    // Adding 1000 keeps the leading zeros of the fraction: for 2050 the remainder 50 gives "1050",
    // then "050", then "05", so the result is "2.05". The remainder is not zero, so the loop stops
    // at a digit before the string runs empty.
    std::string frac = std::to_string(1000 + ms % 1000).substr(1);
    while (frac.back() == '0') frac.pop_back();
    s += "." + frac;
  }
  return s;
}

bool parse_seconds(const std::string& option, const std::string& text, std::int64_t lo_ms,
                   std::int64_t hi_ms, std::int64_t* ms, std::string* error) {
  const std::string problem = option + " needs a number of seconds from " + decimal_seconds(lo_ms) +
                              " to " + decimal_seconds(hi_ms) + ", not '" + text + "'";
  const std::size_t dot = text.find('.');
  const std::string whole = text.substr(0, dot);
  const std::string frac = dot == std::string::npos ? "" : text.substr(dot + 1);
  auto digits = [](const std::string& d) {
    return std::all_of(d.begin(), d.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  // all_of is true for an empty string, so empty parts need tests of their own: ".5" and "2." are
  // both refused. At most nine digits keep the product with 1000 well within 64 bits.
  if (whole.empty() || whole.size() > 9 || !digits(whole) || frac.size() > 3 || !digits(frac) ||
      (dot != std::string::npos && frac.empty())) {
    *error = problem;
    return false;
  }
  std::int64_t v = std::stoll(whole) * 1000;
  // Padding to three digits turns the fraction into milliseconds: "5" becomes 500, "25" becomes
  // 250 and "125" stays 125.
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
  // d[i][j] is the least cost of turning the first i characters of a into the first j of b.
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      d[i][j] = std::min(
          {d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
      // Two neighbours swapped count as one edit, so "--gte" is one away from "--get", not two.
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
  // The length includes the dashes when parse_args asks, so "--ab" is allowed one edit and "--get"
  // two.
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
  // Names that take a value come first in known, so the index alone tells the kind of an option,
  // and later leads from getopt's code back to its name. The table points into the strings of
  // known, past their "--", so known must not change from here on.
  for (std::size_t k = 0; k < known.size(); ++k)
    options.push_back({known[k].c_str() + 2,
                       k < spec.with_value.size() ? required_argument : no_argument, nullptr,
                       static_cast<int>(kFirstOption + k)});
  options.push_back({nullptr, 0, nullptr, 0});

  std::vector<char*> args = {argv[0]};
  // A deque does not move its elements on push_back, so the addresses kept in dashed and args stay
  // good; a vector could move them as it grows.
  std::deque<std::string> stand_ins;
  std::map<const char*, std::string> dashed;  // stand-in -> what was given
  bool ended = false;
  for (int i = first; i < argc; ++i) {
    char* a = argv[i];
    // getopt takes what follows "--" as words, so it goes in untouched. A "-h" there is not in
    // dashed, and word() keeps it as a word.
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
    // The "-" makes getopt return each word in its place as code 1, and the ":" makes a missing
    // value come back as ':' instead of '?'.
    const int c = getopt_long(count, args.data(), "-:", options.data(), &index);
    if (c == -1) break;
    if (c == 1) {
      word(optarg);
    } else if (c >= kFirstOption) {
      const std::string& name = known[static_cast<std::size_t>(c - kFirstOption)];
      // An option given twice keeps its last value.
      out->options[name] = optarg != nullptr ? given(optarg) : "";
    } else {
      const std::string text = optind > 0 && optind <= count ? args[optind - 1] : "";
      const std::string name = text.substr(0, text.find('='));
      // optopt carries the option's code when the name was recognised but its value is missing or
      // unwanted. Otherwise the close matches decide: the name is ambiguous only if there are
      // several and all of them begin with it.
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

OptionSpec spec_of(const OptionRows& rows) {
  OptionSpec spec;
  for (const OptionRow* row : rows)
    (row->form == ValueForm::kFlag ? spec.flags : spec.with_value).push_back(row->name);
  spec.flags.push_back(help_option().name);
  return spec;
}

bool read_values(const OptionRows& rows, Args* args, std::string* error) {
  for (const auto& [name, given] : args->options) {
    const OptionRow* row = find_row(rows, name);
    if (row == nullptr) continue;  // --help
    // The map runs in name order, so of two bad values the one reported is the first by name, not
    // by place on the command line.
    if (!read_value(*row, given, &args->values[name], error)) return false;
  }
  return true;
}

}  // namespace kxqm::tool
