// names.cpp: name fields, name checks and queue manager locations.
#include "engine/names.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "kx_text.h"

namespace kxqm {

// Converts names between fixed blank-padded fields, strings and directory names, and works out
// where queue managers live on disk. Paths are built from the home directory, with qmgr_path
// encoding the name on the way. Encoding and decoding are strict inverses, so each directory name
// stands for at most one queue manager.
std::string name_from_field(const char* field, std::size_t width) {
  if (field == nullptr) return {};
  std::size_t n = kx::text_length(field, width);
  while (n > 0 && field[n - 1] == ' ') --n;
  return std::string(field, n);
}

void pad_into_field(char* field, std::size_t width, std::string_view value) {
  std::size_t n = std::min(width, value.size());
  std::memcpy(field, value.data(), n);
  // A value that fills the field leaves no room for a blank or NUL, so readers must go by the
  // width.
  std::memset(field + n, ' ', width - n);
}

bool valid_object_name(std::string_view name) {
  if (name.empty() || name.size() > kNameLength) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == '/' || c == '%';
  });
}

std::string kxqm_home() {
  const char* env = std::getenv("KXQM_HOME");
  // An empty variable counts as unset. KXQM_HOME is used as it stands, while the other bases get
  // "/.kxqm" added.
  if (env != nullptr && *env != '\0') return env;
  const char* home = std::getenv("HOME");
  std::string base;
  char buffer[16384];
  if (home != nullptr && *home != '\0') {
    base = home;
  } else if (passwd pw{}, *found = nullptr;
             getpwuid_r(geteuid(), &pw, buffer, sizeof buffer, &found) == 0 && found != nullptr &&
             pw.pw_dir != nullptr) {
    base = pw.pw_dir;
  } else {
    base = "/tmp";
  }
  return base + "/.kxqm";
}

std::string encode_qmgr_dir(std::string_view name) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (std::size_t i = 0; i < name.size(); ++i) {
    auto c = static_cast<unsigned char>(name[i]);
    // A valid object name may contain '/' and '%', so both are escaped: "A/B" becomes "A%2FB". A
    // dot is escaped only in first place, which turns ".." into "%2E.".
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                 c == '_' || c == '-' || (c == '.' && i > 0);
    if (plain) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

bool decode_qmgr_dir(std::string_view dir, std::string* name) {
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  for (std::size_t i = 0; i < dir.size(); ++i) {
    if (dir[i] != '%') {
      out += dir[i];
      continue;
    }
    // Both hex digits must lie within the string.
    if (i + 2 >= dir.size()) return false;
    int hi = hex(dir[i + 1]);
    int lo = hex(dir[i + 2]);
    if (hi < 0 || lo < 0) return false;
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  // Accepts only the spelling the encoder produces: "%41" decodes to "A", which encodes as "A", so
  // it is refused. name is left unchanged on failure.
  if (encode_qmgr_dir(out) != dir) return false;
  *name = std::move(out);
  return true;
}

std::string qmgr_path(const std::string& home, std::string_view name) {
  return home + "/qmgrs/" + encode_qmgr_dir(name);
}

std::string default_qmgr_file(const std::string& home) {
  return home + "/default";
}

std::string read_default_qmgr(const std::string& home) {
  std::ifstream in(default_qmgr_file(home), std::ios::binary);
  std::string name;
  // Only the first line counts, and it is not trimmed: a trailing blank fails the name check below
  // and gives "", as a missing file does.
  if (!in || !std::getline(in, name)) return {};
  if (!valid_object_name(name)) return {};
  return name;
}

}  // namespace kxqm
