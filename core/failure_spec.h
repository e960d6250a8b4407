// failure_spec.h: a failure of a REXX function's own, declared as data.
//
// Each function lists the failures it can report, in the order its checks
// run, as rows of FailureSpec next to its argument table (frame.h).  The code
// reports a failure only by naming its row, so the result texts a script can
// see are exactly the declared ones, and the reference pages are written from
// the same rows.  This header needs no interpreter: the message decoders,
// which also run without one, declare their failures here too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace zolka {

struct FailureSpec {
  int32_t code;         // the return code, always negative
  const char* message;  // the text after the function's name; each "%lu" shows a number
  const char* cause;    // when it is reported, for the reference pages
};

// The most numbers one failure text shows.
inline constexpr int kMaxFailureNumbers = 2;

// The number of "%lu" in `message`, or -1 when it holds any other "%".
constexpr int failure_number_count(const char* message) {
  int count = 0;
  for (const char* p = message; *p != '\0'; ++p) {
    if (*p != '%') continue;
    if (p[1] != 'l' || p[2] != 'u') return -1;
    ++count;
    p += 2;
  }
  return count;
}

// A row is sound when its code is negative, its text shows at most two
// numbers and nothing else is a conversion, and its cause is written.
constexpr bool is_sound_failure(const FailureSpec& failure) {
  const int numbers = failure.message ? failure_number_count(failure.message) : -1;
  return failure.code < 0 && numbers >= 0 && numbers <= kMaxFailureNumbers &&
         failure.cause != nullptr && failure.cause[0] != '\0';
}

// Writes the failure's text with its numbers into `out`; numbers the text
// does not show are ignored.  Only sound rows may be formatted: their one
// conversion is "%lu", which the two unsigned long arguments satisfy.
inline int format_failure_message(char* out, size_t size, const FailureSpec& failure,
                                  unsigned long first, unsigned long second) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  return std::snprintf(out, size, failure.message, first, second);
#pragma GCC diagnostic pop
}

}  // namespace zolka
