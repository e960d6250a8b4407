// number.cpp: decimal reading with 32-bit wrap-around (see number.h).
#include "core/number.h"

namespace zolka {

namespace {
// Turns script text into a 32-bit integer in one forward pass that never reads past the given
// length.
bool is_white(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
}  // namespace

int32_t parse_number(const char* text, size_t length) {
  size_t i = 0;
  while (i < length && is_white(text[i])) ++i;
  bool negative = false;
  if (i < length && (text[i] == '-' || text[i] == '+')) {
    negative = text[i] == '-';
    ++i;
  }
  uint32_t value = 0;
  for (; i < length && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10u + static_cast<uint32_t>(text[i] - '0');
  }
  // Negating in unsigned arithmetic keeps the wrap-around defined: "-1" becomes 4294967295, which
  // the cast returns as -1.
  if (negative) value = 0u - value;
  return static_cast<int32_t>(value);
}

}  // namespace zolka
