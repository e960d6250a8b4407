// setcons.cpp: publishes the constant table (see setcons.h).
//
// Every name is set directly, with no substitution in its tail: names are in
// capitals and the map names carry their value as literal digits.
#include "core/setcons.h"

#include <cstdio>
#include <cstring>

#include "core/constant_table.h"
#include "core/trace.h"
#include "core/var_name.h"
#include "core/variable_pool.h"

namespace zolka {

namespace {
constexpr char kCategory[] = "INIT";

void set_direct(const char* name, const char* value, size_t value_length) {
  pool_set(name, std::strlen(name), value, value_length, SetMode::kDirect);
}
}  // namespace

void setcons() {
  TraceLine(kCategory) << "Entering setcons";
  static const char kNuls[kBufferSize] = {};
  char text[kBufferSize];
  char map_name[kBufferSize];
  for (size_t i = 0; i < kConstantTableSize && !is_end_marker(kConstantTable[i]); ++i) {
    const ConstantRecord& record = kConstantTable[i];
    const unsigned long value = static_cast<uint32_t>(record.value);
    int length = std::snprintf(text, sizeof text, "%lu", value);
    set_direct(record.name, text, static_cast<size_t>(length));
    if (record.kind == kConstantReason) {
      std::snprintf(map_name, sizeof map_name, "ZOLKA.RCMAP.%lu", value);
      set_direct(map_name, record.name, std::strlen(record.name));
    } else if (record.kind == kConstantBytes) {
      size_t bytes = value < sizeof kNuls ? value : sizeof kNuls;
      set_direct(record.name, kNuls, bytes);
    }
  }
  TraceLine(kCategory) << "Leaving setcons ";
}

}  // namespace zolka
