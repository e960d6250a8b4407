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
#include <cstdio>
#include <string_view>

namespace zolka {

// Reads at most `length` characters of `text` (which need not be terminated).
int32_t parse_number(const char* text, size_t length);

// The unsigned 32-bit reading of a value, as numbers are written for scripts.
inline unsigned long as_unsigned(int32_t value) {
  return static_cast<uint32_t>(value);
}

// A number as it is written for scripts: the unsigned decimal of its 32 bits
// ("%lu"), so -1 reads 4294967295.
class NumberText {
 public:
  explicit NumberText(int32_t value) : NumberText(static_cast<uint32_t>(value)) {}
  explicit NumberText(uint32_t value) {
    const int length = std::snprintf(text_, sizeof text_, "%lu", static_cast<unsigned long>(value));
    length_ = length > 0 ? static_cast<size_t>(length) : 0;
  }
  const char* data() const { return text_; }
  size_t size() const { return length_; }
  std::string_view view() const { return {text_, length_}; }

 private:
  char text_[12];
  size_t length_;
};

}  // namespace zolka
