// attribute_selectors.h: what the package knows of attribute selectors
// without asking the queue manager: which selectors it passes on, whether
// an attribute is an integer or characters, and how many characters.
#pragma once

#include <cstdint>

namespace zolka {

// The value buffer of a character attribute holds at most this many bytes.
inline constexpr int32_t kLongestCharAttribute = 600;

// Selectors that inquiries accept: the integer ranges of queue, command and
// channel attributes and the character ranges likewise.
bool is_inquirable_selector(int32_t selector);
// Selectors that settings accept: 1 to 4000.
bool is_settable_selector(int32_t selector);
// Selectors up to 2000 are integer attributes; from 2001 character ones.
inline bool is_integer_selector(int32_t selector) {
  return selector <= 2000;
}
// The length of a character attribute; 0 for a selector without one.
int32_t char_attribute_length(int32_t selector);

// The one character attribute that may be set, and its length.
inline constexpr int32_t kSettableCharSelector = 2023;
inline constexpr int32_t kSettableCharLength = 64;

}  // namespace zolka
