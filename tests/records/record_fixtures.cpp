// record_fixtures.cpp: the fixture functions of record_fixtures.h.
#include "tests/records/record_fixtures.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include "core/frame.h"
#include "kxic.h"
#include "records/record_dumps.h"
#include "records/stem_converters.h"

namespace {

// Exposes the stem converters and record dumps to REXX test scripts as three external functions.
// Each function checks its argument count, looks up the kind name in kKinds, and calls through
// that entry's make, lay or dump pointer, which moves the bytes into or out of a typed record.
// TMAKE returns the record's bytes, while TLAY and TDUMP return an empty string and act through
// the stem's variables or the trace. A refused call returns 40 before any converter runs. Scripts
// go through run_records, which registers the functions first.
struct RecordKind {
  const char* name;
  size_t size;
  void (*make)(char* record, const RXSTRING& stem);
  void (*lay)(const char* record, const RXSTRING& stem);
  void (*dump)(const char* record);
};

// Each converter works on a properly typed record; the fixtures copy bytes
// in and out of it.
template <typename Record, void (*Make)(Record*, const RXSTRING&),
          void (*Lay)(const Record*, const RXSTRING&), void (*Dump)(const Record&)>
constexpr RecordKind kind_of(const char* name) {
  // The converters arrive as template arguments, so the lambdas capture nothing and can convert to
  // the plain function pointers in RecordKind.
  return RecordKind{name, sizeof(Record),
                    [](char* bytes, const RXSTRING& stem) {
                      Record record;
                      // A byte the converter skips comes back as 0x5a and shows up when the result
                      // is compared with a kx_init record.
                      std::memset(&record, 0x5a,
                                  sizeof record);  // the converter must set every byte
                      Make(&record, stem);
                      std::memcpy(bytes, &record, sizeof record);
                    },
                    [](const char* bytes, const RXSTRING& stem) {
                      Record record;
                      std::memcpy(&record, bytes, sizeof record);
                      Lay(&record, stem);
                    },
                    [](const char* bytes) {
                      Record record;
                      std::memcpy(&record, bytes, sizeof record);
                      Dump(record);
                    }};
}

const RecordKind kKinds[] = {
    kind_of<KXOD, zolka::make_od_from_stem, zolka::make_stem_from_od, zolka::dump_od>("OD"),
    kind_of<KXMD, zolka::make_md_from_stem, zolka::make_stem_from_md, zolka::dump_md>("MD"),
    kind_of<KXPMO, zolka::make_po_from_stem, zolka::make_stem_from_po, zolka::dump_pmo>("PMO"),
    kind_of<KXGMO, zolka::make_go_from_stem, zolka::make_stem_from_go, zolka::dump_gmo>("GMO"),
};

const RecordKind* find_kind(const RXSTRING& name) {
  for (const RecordKind& kind : kKinds) {
    // Comparing lengths first keeps memcmp inside both names and stops 'MDX' from matching MD.
    // Case counts, so 'md' finds nothing.
    if (name.strlength == std::strlen(kind.name) &&
        std::memcmp(name.strptr, kind.name, name.strlength) == 0) {
      return &kind;
    }
  }
  return nullptr;
}

APIRET answer(PRXSTRING result, const char* data, size_t length) {
  return zolka::deliver_result(result, data, length);
}

APIRET APIENTRY tmake(PCSZ, ULONG argc, PRXSTRING argv, PCSZ, PRXSTRING result) {
  if (argc != 2) return 40;
  const RecordKind* kind = find_kind(argv[0]);
  if (kind == nullptr) return 40;
  // Must be at least as large as the biggest record in kKinds, because make copies sizeof(Record)
  // bytes into it.
  char record[512];
  kind->make(record, argv[1]);
  return answer(result, record, kind->size);
}

APIRET APIENTRY tlay(PCSZ, ULONG argc, PRXSTRING argv, PCSZ, PRXSTRING result) {
  if (argc != 3) return 40;
  const RecordKind* kind = find_kind(argv[0]);
  // The size has to match before lay runs, since it copies sizeof(Record) bytes from the argument
  // whatever its length.
  if (kind == nullptr || argv[2].strlength != kind->size) return 40;
  kind->lay(argv[2].strptr, argv[1]);
  return answer(result, "", 0);
}

APIRET APIENTRY tdump(PCSZ, ULONG argc, PRXSTRING argv, PCSZ, PRXSTRING result) {
  if (argc != 2) return 40;
  const RecordKind* kind = find_kind(argv[0]);
  if (kind == nullptr || argv[1].strlength != kind->size) return 40;
  kind->dump(argv[1].strptr);
  return answer(result, "", 0);
}

}  // namespace

namespace zolka_test {

void register_record_fixtures() {
  static std::once_flag once;
  std::call_once(once, [] {
    RexxRegisterFunctionExe("TMAKE", tmake);
    RexxRegisterFunctionExe("TLAY", tlay);
    RexxRegisterFunctionExe("TDUMP", tdump);
  });
}

ScriptRun run_records(const std::string& body, bool capture) {
  register_record_fixtures();
  return capture ? run_rexx_capturing(body) : run_rexx(body);
}

std::string hex_literal(const std::string& bytes) {
  std::string text = "'";
  char hex[4];
  // Iterating as unsigned char keeps 0x80 at two digits; a signed char would widen to ffffff80 and
  // be cut to fit the buffer.
  for (unsigned char byte : bytes) {
    std::snprintf(hex, sizeof hex, "%02x", byte);
    text += hex;
  }
  return text + "'x";
}

}  // namespace zolka_test
