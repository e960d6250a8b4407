// pg/url.cpp: URL and schema name checks (see the header).
#include "store/pg/url.h"

#include <libpq-fe.h>

#include <algorithm>

namespace kxqm::pg {

namespace {

constexpr std::size_t kMaxUrlLength = 2048;
constexpr std::size_t kMaxIdentifierLength = 63;

bool starts_with(const std::string& s, std::string_view prefix) {
  // compare clamps the length to what s holds, so a string shorter than the prefix is simply
  // unequal.
  return s.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

std::string url_problem(const std::string& url) {
  if (!starts_with(url, "postgresql://") && !starts_with(url, "postgres://"))
    return "the URL must start with postgresql://";
  if (url.size() > kMaxUrlLength) return "the URL is longer than 2048 characters";
  // The cast matters where char is signed: byte 0xC3 would be -61 and count as a control
  // character. A NUL is refused here too, so c_str() below hands libpq the whole string.
  if (std::any_of(url.begin(), url.end(),
                  [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }))
    return "the URL holds control characters";
  char* parse_error = nullptr;
  // The parser fills in no defaults or environment values, so a password in PGPASSWORD does not
  // trip the check below. On success the array must be released with PQconninfoFree.
  PQconninfoOption* options = PQconninfoParse(url.c_str(), &parse_error);
  if (options == nullptr) {
    if (parse_error) PQfreemem(parse_error);
    return "the URL is not a valid PostgreSQL URL";
  }
  bool has_password = false;
  for (PQconninfoOption* o = options; o->keyword != nullptr; ++o) {
    // password, and sslpassword (of the client's key) just as well.
    if (std::string_view(o->keyword).find("password") != std::string_view::npos &&
        o->val != nullptr && *o->val != '\0')
      has_password = true;
  }
  PQconninfoFree(options);
  if (has_password)
    return "the URL must not carry a password; put it in the password file (~/.pgpass or "
           "PGPASSFILE) or PGPASSWORD instead";
  return {};
}

std::string schema_problem(std::string_view name) {
  const std::string rules =
      "a schema name has 1 to 63 characters from a-z A-Z 0-9 _ and does not start with a digit";
  if (name.empty() || name.size() > kMaxIdentifierLength) return rules;
  if (name.front() >= '0' && name.front() <= '9') return rules;
  bool plain = std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  });
  if (!plain) return rules;
  // PostgreSQL reserves the pg_ prefix for system schemas. The comparison is case-sensitive, so
  // Public passes.
  if (name.substr(0, 3) == "pg_" || name == "public" || name == "information_schema")
    return "schema " + std::string(name) + " is not for a queue manager; choose another";
  return {};
}

std::string default_schema(std::string_view qmgr_name) {
  // The prefix keeps a leading digit of the name from coming first. QM.1 becomes kxqm_qm_1, and so
  // does qm_1: different names can share a default. The prefix takes 5 of the 63 characters that
  // schema_problem allows, leaving 58 for the name.
  std::string out = "kxqm_";
  for (char c : qmgr_name) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    bool plain = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    out += plain ? c : '_';
  }
  return out;
}

}  // namespace kxqm::pg
