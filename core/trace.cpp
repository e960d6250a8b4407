// trace.cpp: the trace test and the trace stream (see trace.h).
#include "core/trace.h"

#include <cstdio>
#include <cstring>

#include "core/var_name.h"
#include "core/variable_pool.h"

namespace zolka {

namespace {
constexpr char kControlVariable[] = "ZOLKATRACE";

bool contains(const char* haystack, size_t length, const char* needle) {
  const size_t needle_length = std::strlen(needle);
  if (needle_length == 0 || needle_length > length) return false;
  for (size_t i = 0; i + needle_length <= length; ++i) {
    if (std::memcmp(haystack + i, needle, needle_length) == 0) return true;
  }
  return false;
}
}  // namespace

int istraceon(const char* category) {
  char value[kBufferSize];
  size_t length = 0;
  ULONG rc =
      pool_fetch_into(kControlVariable, sizeof kControlVariable - 1, value, sizeof value, &length);
  if (rc != 0) return 0;
  if (std::memchr(value, '*', length) != nullptr) return 1;
  return contains(value, length, category) ? 1 : 0;
}

void trace_write_line(std::string_view line) {
  std::FILE* out = stdout;
  flockfile(out);
  fwrite_unlocked(line.data(), 1, line.size(), out);
  fputc_unlocked('\n', out);
  fflush_unlocked(out);
  funlockfile(out);
}

TraceLine::TraceLine(const char* category) : on_(istraceon(category) != 0) {}

TraceLine::~TraceLine() {
  if (on_) trace_write_line(line_);
}

TraceLine& TraceLine::operator<<(std::string_view text) {
  if (on_) line_.append(text);
  return *this;
}

TraceLine& TraceLine::operator<<(const char* text) {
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
  if (!on_ || data == nullptr) return *this;
  const void* nul = std::memchr(data, '\0', length);
  if (nul) length = static_cast<size_t>(static_cast<const char*>(nul) - data);
  line_.append(data, length);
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

}  // namespace zolka
