// compound_name.cpp: resolving compound variable names (see compound_name.h).
#include "core/compound_name.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace zolka {

namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

char ascii_upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Flags of a fetch that still gave the symbol's value: an unset symbol
// gives its name, a long value does not fit the buffer.
constexpr ULONG kValueFlags = RXSHV_NEWV | RXSHV_TRUNC;

// Most tail values are short; a longer one is fetched again into storage of
// its own size.
constexpr size_t kShortValue = 256;

}  // namespace

CompoundName::CompoundName(const char* name, size_t length) : outcome_(resolve(name, length)) {}

CompoundName::~CompoundName() {
  std::free(heap_);
}

CompoundName::Outcome CompoundName::resolve(const char* name, size_t length) {
  const char* end = name + length;
  const char* stem_end = static_cast<const char*>(std::memchr(name, '.', length));
  if (stem_end == nullptr || stem_end + 1 == end) {
    return Outcome::kLeftToInterpreter;  // a simple symbol or a stem
  }
  stem_length_ = static_cast<size_t>(stem_end - name) + 1;
  if (!append_upper(name, stem_length_)) return Outcome::kNoStorage;
  const char* part = stem_end + 1;
  for (;;) {
    const char* found = static_cast<const char*>(std::memchr(part, '.', end - part));
    const char* part_end = found ? found : end;
    const size_t part_length = static_cast<size_t>(part_end - part);
    if (part_length > 0 && is_digit(part[0])) {
      if (!append_upper(part, part_length)) return Outcome::kNoStorage;
    } else if (part_length > 0) {
      const Outcome appended = append_symbol_value(part, part_length);
      if (appended != Outcome::kResolved) return appended;
    }
    if (part_end == end) break;
    if (!append(".", 1)) return Outcome::kNoStorage;
    part = part_end + 1;
  }
  // An empty tail (a symbol whose value is empty) names a variable of its
  // own, which the direct form of the name would take for the stem.
  return size_ > stem_length_ ? Outcome::kResolved : Outcome::kLeftToInterpreter;
}

bool CompoundName::append(const char* text, size_t length) {
  if (length > capacity_ - size_) {
    if (length > SIZE_MAX / 2 - size_) return false;
    size_t wanted = 2 * (size_ + length);
    char* grown = static_cast<char*>(std::realloc(heap_, wanted));
    if (grown == nullptr) return false;
    if (heap_ == nullptr && size_ > 0) std::memcpy(grown, inline_, size_);
    heap_ = grown;
    data_ = grown;
    capacity_ = wanted;
  }
  if (length > 0) std::memcpy(data_ + size_, text, length);
  size_ += length;
  return true;
}

bool CompoundName::append_upper(const char* text, size_t length) {
  const size_t start = size_;
  if (!append(text, length)) return false;
  for (size_t i = start; i < size_; ++i) data_[i] = ascii_upper(data_[i]);
  return true;
}

CompoundName::Outcome CompoundName::append_symbol_value(const char* symbol, size_t length) {
  char value[kShortValue];
  SHVBLOCK block;
  std::memset(&block, 0, sizeof block);
  block.shvname.strptr = const_cast<char*>(symbol);
  block.shvname.strlength = length;
  block.shvnamelen = length;
  block.shvcode = RXSHV_SYFET;
  block.shvvalue.strptr = value;
  block.shvvalue.strlength = sizeof value;
  block.shvvaluelen = sizeof value;
  ULONG rc = RexxVariablePool(&block);
  if ((rc & ~kValueFlags) != 0) return Outcome::kLeftToInterpreter;
  if ((rc & RXSHV_TRUNC) == 0) {
    const size_t fetched = block.shvvalue.strlength;
    if (fetched > sizeof value) return Outcome::kLeftToInterpreter;
    return append(value, fetched) ? Outcome::kResolved : Outcome::kNoStorage;
  }
  // Too long for the buffer: the interpreter allocates storage for it.
  block.shvvalue.strptr = nullptr;
  block.shvvalue.strlength = 0;
  block.shvvaluelen = 0;
  rc = RexxVariablePool(&block);
  Outcome outcome = Outcome::kNoStorage;
  if ((rc & ~kValueFlags) == 0 && block.shvvalue.strptr != nullptr) {
    outcome = append(block.shvvalue.strptr, block.shvvalue.strlength) ? Outcome::kResolved
                                                                      : Outcome::kNoStorage;
  }
  if (block.shvvalue.strptr != nullptr) RexxFreeMemory(block.shvvalue.strptr);
  return outcome;
}

}  // namespace zolka
