// kxqm_json.h: the small pieces of JSON and hex that kxqm's listings are
// written with.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kxqm::tool {

// s as a JSON string literal, quotes included; control characters escaped.
std::string json_string(std::string_view s);
// Lowercase hex digits, two per byte.
std::string to_hex(std::span<const std::uint8_t> bytes);
// Reads hex digits (either case, an even number of them) into *out; false
// on any other character or an odd count.
bool from_hex(std::string_view text, std::vector<std::uint8_t>* out);

}  // namespace kxqm::tool
