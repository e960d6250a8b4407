// stem_trace.cpp: the variable lines of the stem converters (see stem_trace.h).
#include "records/stem_trace.h"

#include <cstring>

#include "core/trace.h"

namespace zolka {

// The value is cut at its first NUL: "AB\0C" with length 4 shows "AB" and counts 2. A null value
// shows as empty, with count 0. The limit is printed as given and cuts nothing.
void trace_stem_variable(const char* category, ULONG rc, const VarName& name, const char* value,
                         size_t length, size_t limit) {
  TraceLine line(category);
  // Leaves before the value is scanned when the category is off.
  if (!line.on()) return;
  size_t shown = 0;
  if (value != nullptr) {
    const void* nul = std::memchr(value, '\0', length);
    shown = nul ? static_cast<size_t>(static_cast<const char*>(nul) - value) : length;
  }
  line << "rc " << static_cast<unsigned long>(rc) << " ";
  line.bytes(name.c_str(), name.size());
  line << " ->";
  line.bytes(value, shown);
  line << "<- " << static_cast<unsigned long>(shown) << "/" << static_cast<unsigned long>(limit);
}

}  // namespace zolka
