// trace.h: the package's trace: one line per event on standard output,
// switched per category by the script's ZOLKATRACE variable.
//
// istraceon() reads ZOLKATRACE afresh at every trace point (never cached), so
// a script switches areas on and off by assigning the variable between
// calls.  A line is written only when its category occurs in the value as a
// substring (case-sensitive) or the value contains "*".  TraceLine tests its
// category once, collects the pieces of the line, and writes the whole line
// at once, so lines of threads tracing at the same time never interleave.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zolka {

// 1 when a line of `category` is to be written, else 0.
int istraceon(const char* category);

class TraceLine {
 public:
  explicit TraceLine(const char* category);
  // For a multi-line block (a record dump) whose category was tested once.
  struct AlreadyTested {};
  TraceLine(AlreadyTested, bool on) : on_(on) {}
  ~TraceLine();
  TraceLine(const TraceLine&) = delete;
  TraceLine& operator=(const TraceLine&) = delete;

  bool on() const { return on_; }
  TraceLine& operator<<(std::string_view text);
  TraceLine& operator<<(const char* text);
  TraceLine& operator<<(long value);
  TraceLine& operator<<(int value) { return *this << static_cast<long>(value); }
  TraceLine& operator<<(unsigned long value);
  TraceLine& operator<<(unsigned value) { return *this << static_cast<unsigned long>(value); }
  // Bytes as they are, NULs included.
  TraceLine& bytes(const char* data, size_t length);
  // Text as far as `length` and a first NUL allow.
  TraceLine& text_until_nul(const char* data, size_t length);
  // An address of storage: "0x" and at least eight hexadecimal digits.
  TraceLine& address(const void* pointer);

 private:
  bool on_;
  std::string line_;
};

// Writes one complete line (a newline is added) to the trace stream.
void trace_write_line(std::string_view line);

}  // namespace zolka
