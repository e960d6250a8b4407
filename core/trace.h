// trace.h: the package's trace: one line per event, switched per category.
//
// A TraceLine asks the trace sink once whether its category is wanted,
// collects the pieces of the line, and hands the whole line to the sink at
// once, so lines of threads tracing at the same time never interleave.  The
// package's sink (trace_stream.cpp) reads the script's ZOLKATRACE afresh at
// every trace point and writes standard output; a program that runs the
// package's routines without an interpreter (the fuzz targets) links a sink
// of its own instead.  Nothing here needs the interpreter.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zolka {

// The trace sink: whether a line of `category` is to be written, and
// writing one complete line (the sink adds the line end).
bool trace_wanted(const char* category);
void trace_write(std::string_view line);

class TraceLine {
 public:
  explicit TraceLine(const char* category);
  // For a multi-line block (a record dump) whose category was tested once,
  // and for a line that is never written (on false).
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
  TraceLine& text_until_nul(std::string_view text) {
    return text_until_nul(text.data(), text.size());
  }
  // An address of storage: "0x" and at least eight hexadecimal digits.
  TraceLine& address(const void* pointer);
  // The line of one variable read or set: "rc N NAME ->value<- shown/limit",
  // the value shown up to a first NUL within `length` bytes, `shown` the
  // length of what is shown, `limit` the size the caller gives.
  TraceLine& variable(unsigned long rc, std::string_view name, const char* value, size_t length,
                      size_t limit);
  // The same for a secret (a password), which is never shown:
  // "rc N NAME ->(not shown)<- 0/length".
  TraceLine& secret_variable(unsigned long rc, std::string_view name, size_t length);

 private:
  bool on_;
  std::string line_;
};

}  // namespace zolka
