// message_text.h: how kxqm get and browse print a message: as a line
// of text, as hex digits, or as one JSON object with its descriptor.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "json.h"
#include "kxic.h"

namespace kxqm::tool {

// Whether data reads as text: well-formed UTF-8 holding no control
// characters (C0, DEL or C1) other than tab.  Such data cannot move a
// terminal's cursor or break the one-line-per-message listing.
bool is_text(std::span<const std::uint8_t> data);

// text for a terminal: well-formed UTF-8 stays as it is, but every
// control character (C0, DEL, C1; tab and newline too) and every byte that
// is not UTF-8 is shown escaped, as \xNN or \u00NN, so that a name or value
// from the command line or a store cannot move the cursor or recolour
// the terminal.
std::string printable(std::string_view text);

// One line (without its newline) for a message: the data itself when it
// is text, else "hex:" followed by its hex digits; with force_hex the hex
// digits alone.
std::string message_line(std::span<const std::uint8_t> data, bool force_hex);

// One JSON object with the message's descriptor fields (the put time as
// ISO-8601) and its data: "data" holds the text when data_hex is false,
// else hex digits.
Json message_json(const KXMD& md, std::span<const std::uint8_t> data, bool force_hex);

}  // namespace kxqm::tool
