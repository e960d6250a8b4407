// number.h: the package's one rule for reading numbers that scripts write.
//
// Leading white space is skipped, one optional sign is taken, then decimal
// digits up to the first other character are accumulated in 32 bits with
// wrap-around; text without digits reads as 0.  Nothing reports a malformed
// number.  So "4294967295" reads as -1, the form in which the package writes
// -1 back ("%lu" of its 32 bits).
#pragma once

#include <cstddef>
#include <cstdint>

namespace zolka {

// Reads at most `length` characters of `text` (which need not be terminated).
int32_t parse_number(const char* text, size_t length);

// The unsigned 32-bit reading of a value, as numbers are written for scripts.
inline unsigned long as_unsigned(int32_t value) {
  return static_cast<uint32_t>(value);
}

}  // namespace zolka
