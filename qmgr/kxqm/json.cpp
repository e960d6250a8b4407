// json.cpp: JSON text, ISO-8601 times and hex digits for kxqm's output.
#include "json.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace kxqm::tool {

namespace {

// Turns JSON values, times and bytes into the text kxqm prints, and reads local times and hex
// digits back. The readers of dates check lengths and digits before they convert, because
// number_at tests nothing itself. Local times pass through local_epoch_ms, whose result iso_local
// formats again, while put times are only rearranged as characters. Input that does not read is
// reported in the return value: -1, an empty string or false.
bool all_digits(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

int number_at(std::string_view s, std::size_t at, std::size_t width) {
  int v = 0;
  for (std::size_t i = at; i < at + width; ++i) v = v * 10 + (s[i] - '0');
  return v;
}

}  // namespace

std::string json_text(const Json& value, int indent) {
  return value.dump(indent, ' ', false, Json::error_handler_t::replace);
}

std::string iso_utc(std::int64_t epoch_ms) {
  // 1714564800250 splits into 1714564800 seconds, which gives 2024-05-01T12:00:00, and the
  // remainder 250, which gives ".250Z".
  const std::time_t seconds = static_cast<std::time_t>(epoch_ms / 1000);
  std::tm tm{};
  gmtime_r(&seconds, &tm);
  char buf[40];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
  char millis[8];
  std::snprintf(millis, sizeof millis, ".%03dZ", static_cast<int>(epoch_ms % 1000));
  return std::string(buf) + millis;
}

std::int64_t local_epoch_ms(std::string_view date, std::string_view time) {
  // "2024-05-01" and "12.00.00"
  if (date.size() != 10 || time.size() != 8 || date[4] != '-' || date[7] != '-' || time[2] != '.' ||
      time[5] != '.')
    return -1;
  for (std::size_t at : {0, 5, 8})
    if (!all_digits(date.substr(at, at == 0 ? 4 : 2))) return -1;
  for (std::size_t at : {0, 3, 6})
    if (!all_digits(time.substr(at, 2))) return -1;
  std::tm tm{};
  // std::tm counts years from 1900 and months from 0, so "2024-05" is stored as 124 and 4.
  tm.tm_year = number_at(date, 0, 4) - 1900;
  tm.tm_mon = number_at(date, 5, 2) - 1;
  tm.tm_mday = number_at(date, 8, 2);
  tm.tm_hour = number_at(time, 0, 2);
  tm.tm_min = number_at(time, 3, 2);
  tm.tm_sec = number_at(time, 6, 2);
  tm.tm_isdst = -1;  // the zone's rules say whether summer time applied
  const std::time_t seconds = std::mktime(&tm);
  if (seconds == static_cast<std::time_t>(-1)) return -1;
  return static_cast<std::int64_t>(seconds) * 1000;
}

std::string iso_local(std::string_view date, std::string_view time) {
  const std::int64_t ms = local_epoch_ms(date, time);
  if (ms < 0) return "";
  const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
  std::tm tm{};
  localtime_r(&seconds, &tm);
  char buf[40];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S%z", &tm);
  // strftime writes the offset as +0200; ISO-8601 as +02:00.
  const std::string text = buf;
  // Guards the subtraction below, which cuts before the last two digits: "+0200" becomes "+02",
  // ":" and "00".
  if (text.size() < 5) return "";
  return text.substr(0, text.size() - 2) + ':' + text.substr(text.size() - 2);
}

std::string iso_put_time(std::string_view date, std::string_view time) {
  if (date.size() != 8 || time.size() != 8 || !all_digits(date) || !all_digits(time)) return "";
  char buf[40];
  // The precisions bound each read, since a string_view need not end in a null. "20240501" and
  // "12000025" give 2024-05-01T12:00:00.25Z.
  std::snprintf(buf, sizeof buf, "%.4s-%.2s-%.2sT%.2s:%.2s:%.2s.%.2sZ", date.data(),
                date.data() + 4, date.data() + 6, time.data(), time.data() + 2, time.data() + 4,
                time.data() + 6);
  return buf;
}

std::string to_hex(std::span<const std::uint8_t> bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (std::uint8_t b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 0x0f];
  }
  return out;
}

namespace {

int digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool from_hex(std::string_view text, std::vector<std::uint8_t>* out) {
  if (text.size() % 2 != 0) return false;
  // Cleared only after the length check: an odd count leaves *out untouched, a bad digit leaves
  // the bytes read before it.
  out->clear();
  for (std::size_t i = 0; i < text.size(); i += 2) {
    int hi = digit_value(text[i]);
    int lo = digit_value(text[i + 1]);
    if (hi < 0 || lo < 0) return false;
    out->push_back(static_cast<std::uint8_t>(hi * 16 + lo));
  }
  return true;
}

}  // namespace kxqm::tool
