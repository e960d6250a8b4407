// stem_fuzz.cpp: arbitrary stem names and variable values through the
// control-record converters, inside a real REXX interpreter.
//
// Each input runs one tiny script whose only statement calls FUZZSTEM, a
// function of this program: it sets the stem's variables from the input
// (any bytes, any lengths, long and malformed stem names included), builds
// the record with the input converter (the reading rule and the number,
// text and byte conversions), lays it out into a second stem and reads it
// back.  Besides crashes and sanitizer reports, the round trip must give
// the same record: every number, byte and text field survives being written
// and read again (except where the written value looks like the variable's
// own name, which the reading rule takes as absent, and the dynamic queue
// name, which is read from one suffix and written to another).  The check
// needs stem names with a period: a name without one makes the converters'
// variables simple symbols, which the symbolic tails of the second stem
// would then resolve through, as REXX does.
//
// Input: byte 0 picks the record, byte 1 switches the trace on, byte 2 the
// stem name's length (times 16 when its top bit is set), then the name,
// then for each suffix the record reads: two bytes of length and the value.
#define INCL_RXSHV
#define INCL_RXFUNC
#include <fcntl.h>
#include <rexxsaa.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/variable_pool.h"
#include "records/record_layout.h"
#include "records/stem_converters.h"

namespace {

const uint8_t* input_data = nullptr;
size_t input_size = 0;

[[noreturn]] void broken(const char* promise) {
  std::fprintf(stderr, "broken promise: %s\n", promise);
  std::abort();
}

struct Cursor {
  size_t at = 0;
  bool take(size_t n, const uint8_t** out) {
    if (input_size - at < n) return false;
    *out = input_data + at;
    at += n;
    return true;
  }
};

const zolka::RecordLayout* layout_for(uint8_t choice) {
  switch (choice % 4) {
    case 0:
      return &zolka::kObjectDescriptorLayout;
    case 1:
      return &zolka::kMessageDescriptorLayout;
    case 2:
      return &zolka::kPutOptionsLayout;
    default:
      return &zolka::kGetOptionsLayout;
  }
}

void build(const zolka::RecordLayout& layout, unsigned char* record, const RXSTRING& stem) {
  if (&layout == &zolka::kObjectDescriptorLayout) {
    zolka::make_od_from_stem(reinterpret_cast<KXOD*>(record), stem);
  } else if (&layout == &zolka::kMessageDescriptorLayout) {
    zolka::make_md_from_stem(reinterpret_cast<KXMD*>(record), stem);
  } else if (&layout == &zolka::kPutOptionsLayout) {
    zolka::make_po_from_stem(reinterpret_cast<KXPMO*>(record), stem);
  } else {
    zolka::make_go_from_stem(reinterpret_cast<KXGMO*>(record), stem);
  }
}

void lay_out(const zolka::RecordLayout& layout, const unsigned char* record, const RXSTRING& stem) {
  if (&layout == &zolka::kObjectDescriptorLayout) {
    zolka::make_stem_from_od(reinterpret_cast<const KXOD*>(record), stem);
  } else if (&layout == &zolka::kMessageDescriptorLayout) {
    zolka::make_stem_from_md(reinterpret_cast<const KXMD*>(record), stem);
  } else if (&layout == &zolka::kPutOptionsLayout) {
    zolka::make_stem_from_po(reinterpret_cast<const KXPMO*>(record), stem);
  } else {
    zolka::make_stem_from_go(reinterpret_cast<const KXGMO*>(record), stem);
  }
}

bool begins_with_name_ignoring_case(const unsigned char* value, size_t width,
                                    const std::string& name) {
  if (width < name.size()) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    if (std::toupper(value[i]) != std::toupper(static_cast<unsigned char>(name[i]))) return false;
  }
  return true;
}

// FUZZSTEM(): runs one input against the calling script's variable pool.
APIRET APIENTRY fuzz_stem(PCSZ, ULONG, PRXSTRING, PCSZ, PRXSTRING result) {
  result->strlength = 0;
  Cursor cursor;
  const uint8_t* head = nullptr;
  if (!cursor.take(3, &head)) return 0;
  const zolka::RecordLayout& layout = *layout_for(head[0]);
  if (head[1] & 1) zolka::pool_set("ZOLKATRACE", 10, "*", 1);
  size_t name_length = head[2] & 0x7f;
  if (head[2] & 0x80) name_length *= 16;
  const uint8_t* name = nullptr;
  if (!cursor.take(name_length, &name)) return 0;
  std::string stem_name(reinterpret_cast<const char*>(name), name_length);
  RXSTRING stem = {stem_name.size(), stem_name.data()};

  for (size_t i = 0; i < layout.field_count; ++i) {
    const zolka::RecordField& field = layout.fields[i];
    if (field.read_suffix == nullptr) continue;
    const uint8_t* length_bytes = nullptr;
    const uint8_t* value = nullptr;
    if (!cursor.take(2, &length_bytes)) break;
    const size_t value_length = length_bytes[0] | (length_bytes[1] & 0x07) << 8;
    if (!cursor.take(value_length, &value)) break;
    const std::string variable = stem_name + field.read_suffix;
    zolka::pool_set(variable.data(), variable.size(), reinterpret_cast<const char*>(value),
                    value_length, zolka::SetMode::kDirect);
  }

  unsigned char first[sizeof(KXMD)] = {};
  unsigned char second[sizeof(KXMD)] = {};
  build(layout, first, stem);
  std::string out_name = "OUT.";
  RXSTRING out = {out_name.size(), out_name.data()};
  lay_out(layout, first, out);
  build(layout, second, out);

  if (stem_name.find('.') == std::string::npos) return 0;
  for (size_t i = 0; i < layout.field_count; ++i) {
    const zolka::RecordField& field = layout.fields[i];
    if (field.kind == zolka::StemKind::kNone || field.read_suffix == nullptr) continue;
    if (std::strcmp(field.read_suffix, field.write_suffix) != 0) continue;
    const unsigned char* before = first + field.offset;
    if (field.kind != zolka::StemKind::kNumber &&
        begins_with_name_ignoring_case(before, field.width, out_name + field.write_suffix)) {
      continue;
    }
    if (std::memcmp(before, second + field.offset, field.width) != 0) {
      std::fprintf(stderr, "field %s\n", field.name);
      broken("a field survives being written and read again");
    }
  }
  return 0;
}

RXSTRING tokenized = {0, nullptr};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Trace lines would flood the fuzzer's output.
  int null_fd = open("/dev/null", O_WRONLY);
  if (null_fd >= 0) dup2(null_fd, 1);
  RexxRegisterFunctionExe("FUZZSTEM", fuzz_stem);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  input_data = data;
  input_size = size;
  static char source[] = "call FUZZSTEM\n";
  RXSTRING instore[2] = {{sizeof source - 1, source}, tokenized};
  RXSTRING result = {0, nullptr};
  SHORT rc = 0;
  RexxStart(0, nullptr, "fuzz.rexx", instore, "SYSTEM", RXCOMMAND, nullptr, &rc, &result);
  if (tokenized.strptr == nullptr) tokenized = instore[1];
  if (result.strptr) RexxFreeMemory(result.strptr);
  return 0;
}
