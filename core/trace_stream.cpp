// trace_stream.cpp: the package's trace sink: the trace test on the
// script's ZOLKATRACE variable and the trace stream on standard output.
//
// istraceon() reads ZOLKATRACE afresh at every trace point (never cached),
// so a script switches areas on and off by assigning the variable between
// calls.  A line is written only when its category occurs in the value as a
// substring (case-sensitive) or the value contains "*"; a variable that
// cannot be read whole into 600 bytes switches everything off.
#include "core/trace_stream.h"

#include <cstdio>
#include <cstring>

#include "core/trace.h"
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

bool trace_wanted(const char* category) {
  return istraceon(category) != 0;
}

void trace_write(std::string_view line) {
  std::FILE* out = stdout;
  flockfile(out);
  fwrite_unlocked(line.data(), 1, line.size(), out);
  fputc_unlocked('\n', out);
  fflush_unlocked(out);
  funlockfile(out);
}

}  // namespace zolka
