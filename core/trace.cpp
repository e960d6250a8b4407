// trace.cpp: trace lines (see trace.h).
#include "core/trace.h"

#include <cstdio>

#include "core/secret_text.h"
#include "core/text.h"

namespace zolka {

// Builds one trace line in memory and hands it to the sink when the TraceLine is destroyed. The
// sink is asked once, in this constructor, and the answer in on_ guards every append, so an
// unwanted line gathers no text. Each appender returns the object so that calls chain; a temporary
// therefore writes its line at the end of the statement.
TraceLine::TraceLine(const char* category) : on_(trace_wanted(category)) {}

TraceLine::~TraceLine() {
  if (on_) trace_write(line_);
}

TraceLine& TraceLine::operator<<(std::string_view text) {
  if (on_) line_.append(text);
  return *this;
}

TraceLine& TraceLine::operator<<(const char* text) {
  // Appending a null C string would be undefined behaviour, so a null adds nothing.
  if (on_ && text) line_.append(text);
  return *this;
}

TraceLine& TraceLine::operator<<(long value) {
  if (on_) line_.append(std::to_string(value));
  return *this;
}

TraceLine& TraceLine::operator<<(unsigned long value) {
  if (on_) line_.append(std::to_string(value));
  return *this;
}

TraceLine& TraceLine::bytes(const char* data, size_t length) {
  if (on_ && data) line_.append(data, length);
  return *this;
}

TraceLine& TraceLine::text_until_nul(const char* data, size_t length) {
  if (on_ && data) line_.append(text_of(data, length));
  return *this;
}

TraceLine& TraceLine::address(const void* pointer) {
  if (on_) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%08lx", reinterpret_cast<unsigned long>(pointer));
    line_.append(text);
  }
  return *this;
}

TraceLine& TraceLine::variable(unsigned long rc, std::string_view name, const char* value,
                               size_t length, size_t limit) {
  if (!on_) return *this;
  // For the five bytes "ab", NUL, "cd" the line shows ab and counts 2.
  const size_t shown = text_length(value, length);
  *this << "rc " << rc << " " << name << " ->";
  bytes(value, shown);
  return *this << "<- " << static_cast<unsigned long>(shown) << "/"
               << static_cast<unsigned long>(limit);
}

TraceLine& TraceLine::secret_variable(unsigned long rc, std::string_view name, size_t length) {
  if (!on_) return *this;
  return *this << "rc " << rc << " " << name << " ->" << kSecretShown << "<- 0/"
               << static_cast<unsigned long>(length);
}

}  // namespace zolka
