// json.h: how kxqm writes JSON: one style for every listing (show,
// show-process, get, browse, watch).  Values are built as nlohmann JSON
// objects whose keys keep the order they were set in; two-valued
// attributes that the text output shows as yes/no or on/off are true and
// false; times are ISO-8601 with their zone; and what is written is always
// valid UTF-8 (a byte that is not is written as U+FFFD).  Also the hex
// digits that messages and identifiers are shown in.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kxqm::tool {

using Json = nlohmann::ordered_json;

// value as JSON text: on one line when indent is negative, else pretty
// with that many blanks per level; never with invalid UTF-8 in it.
std::string json_text(const Json& value, int indent = -1);

// A time in milliseconds since the epoch as ISO-8601 in UTC:
// "2024-05-01T12:00:00.250Z".
std::string iso_utc(std::int64_t epoch_ms);
// A date "YYYY-MM-DD" and time "HH.MM.SS" of this machine's local time
// as ISO-8601 with the zone's offset ("2024-05-01T12:00:00+02:00"); ""
// when they do not read as such.
std::string iso_local(std::string_view date, std::string_view time);
// The same local date and time as milliseconds since the epoch; -1 when
// they do not read as such.
std::int64_t local_epoch_ms(std::string_view date, std::string_view time);
// A message's put date "YYYYMMDD" and time "HHMMSSTH" (UTC, hundredths)
// as ISO-8601: "2024-05-01T12:00:00.25Z"; "" when they do not read as such.
std::string iso_put_time(std::string_view date, std::string_view time);

// Lowercase hex digits, two per byte.
std::string to_hex(std::span<const std::uint8_t> bytes);
// Reads hex digits (either case, an even number of them) into *out; false
// on any other character or an odd count.
bool from_hex(std::string_view text, std::vector<std::uint8_t>* out);

}  // namespace kxqm::tool
