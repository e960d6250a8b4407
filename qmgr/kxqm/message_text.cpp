// message_text.cpp: a message as a line of text or hex, or as JSON.
#include "message_text.h"

#include <cstdio>

#include "engine/names.h"
#include "json.h"

namespace kxqm::tool {

namespace {

// The code point of the UTF-8 sequence at data[*i], advancing *i past it;
// -1 for a malformed, overlong or surrogate sequence.
long next_code_point(std::span<const std::uint8_t> data, std::size_t* i) {
  // The caller must keep *i below data.size(). On failure *i does not move, so a caller that wants
  // to go on has to step over the byte itself.
  const std::uint8_t lead = data[*i];
  int extra = 0;
  long cp = 0;
  long least = 0;
  if (lead < 0x80) {
    ++*i;
    return lead;
  } else if ((lead & 0xe0) == 0xc0) {
    // The mask strips the length marker from the lead byte, and least is the smallest code point
    // that needs this length. C0 80 decodes to 0, below 0x80, and is refused as overlong.
    extra = 1, cp = lead & 0x1f, least = 0x80;
  } else if ((lead & 0xf0) == 0xe0) {
    extra = 2, cp = lead & 0x0f, least = 0x800;
  } else if ((lead & 0xf8) == 0xf0) {
    extra = 3, cp = lead & 0x07, least = 0x10000;
  } else {
    return -1;
  }
  // The bytes left include the lead, so they must exceed extra: E2 82 at the end leaves 2 with
  // extra 2 and is refused before any read past the data.
  if (data.size() - *i <= static_cast<std::size_t>(extra)) return -1;
  for (int k = 1; k <= extra; ++k) {
    const std::uint8_t b = data[*i + k];
    if ((b & 0xc0) != 0x80) return -1;
    // Each continuation byte adds six bits: C3 A9 starts as 3 and becomes 3 * 64 + 41 = 233,
    // U+00E9.
    cp = (cp << 6) | (b & 0x3f);
  }
  if (cp < least || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return -1;
  *i += extra + 1;
  return cp;
}

// A character field of a descriptor: blanks trimmed, anything outside
// printable ASCII shown as '?', so that the JSON stays well-formed.
std::string field_text(const char* field, std::size_t width) {
  std::string s = name_from_field(field, width);
  // Bytes from 0x80 up are replaced whether char is signed or not: they are either negative or
  // above 0x7e.
  for (char& c : s)
    if (c < 0x20 || c > 0x7e) c = '?';
  return s;
}

}  // namespace

std::string printable(std::string_view text) {
  std::span<const std::uint8_t> data(reinterpret_cast<const std::uint8_t*>(text.data()),
                                     text.size());
  std::string out;
  std::size_t i = 0;
  while (i < data.size()) {
    const std::size_t start = i;
    long cp = next_code_point(data, &i);
    char escaped[8];
    if (cp < 0) {
      // Only one byte is escaped and decoding resumes at the next, so valid text after a bad byte
      // still shows as text.
      std::snprintf(escaped, sizeof escaped, "\\x%02X", data[start]);
      out += escaped;
      i = start + 1;
    } else if (cp < 0x20 || cp == 0x7f) {
      std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned>(cp));
      out += escaped;
    } else if (cp >= 0x80 && cp <= 0x9f) {
      std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned>(cp));
      out += escaped;
    } else {
      out.append(text.substr(start, i - start));
    }
  }
  return out;
}

bool is_text(std::span<const std::uint8_t> data) {
  std::size_t i = 0;
  while (i < data.size()) {
    long cp = next_code_point(data, &i);
    if (cp < 0) return false;
    if ((cp < 0x20 && cp != '\t') || (cp >= 0x7f && cp <= 0x9f)) return false;
  }
  return true;
}

std::string message_line(std::span<const std::uint8_t> data, bool force_hex) {
  if (force_hex) return to_hex(data);
  if (is_text(data)) return std::string(data.begin(), data.end());
  // The prefix tells these digits from a message whose text is itself hex digits.
  return "hex:" + to_hex(data);
}

Json message_json(const KXMD& md, std::span<const std::uint8_t> data, bool force_hex) {
  // Decided once, so that data_hex and the form of data below agree.
  const bool hex = force_hex || !is_text(data);
  // Built with an explicit size because the fields are fixed-width arrays, not null-terminated
  // strings. A blank date or time makes put_time "".
  const std::string put_date(md.PutDate, sizeof md.PutDate);
  const std::string put_time(md.PutTime, sizeof md.PutTime);
  Json m;
  m["msg_id"] = to_hex(std::span<const std::uint8_t>(md.MsgId, sizeof md.MsgId));
  m["correl_id"] = to_hex(std::span<const std::uint8_t>(md.CorrelId, sizeof md.CorrelId));
  m["format"] = field_text(md.Format, sizeof md.Format);
  m["msg_type"] = md.MsgType;
  m["priority"] = md.Priority;
  m["persistent"] = md.Persistence == KXPER_PERSISTENT;
  m["expiry"] = md.Expiry;
  m["report"] = md.Report;
  m["backout_count"] = md.BackoutCount;
  m["reply_to_queue"] = field_text(md.ReplyToQ, sizeof md.ReplyToQ);
  m["reply_to_qmgr"] = field_text(md.ReplyToQMgr, sizeof md.ReplyToQMgr);
  m["user_id"] = field_text(md.UserIdentifier, sizeof md.UserIdentifier);
  m["put_application"] = field_text(md.PutApplName, sizeof md.PutApplName);
  m["put_time"] = iso_put_time(put_date, put_time);
  // Counts the message's bytes; in hex form the data string is twice as long.
  m["length"] = data.size();
  m["data_hex"] = hex;
  // Data that is not text goes out as hex because json_text would replace its invalid bytes and
  // lose them.
  m["data"] = hex ? to_hex(data) : std::string(data.begin(), data.end());
  return m;
}

}  // namespace kxqm::tool
