// stem_converters.cpp: the eight stem converters, each a declaration of its
// record's initial contents, field table and trace texts over the one reader
// and the one writer (stem_fields.h).
//
// An input converter writes its entering line, one line per variable read,
// the dump of the finished record, and its leaving line.  An output converter
// writes its entering line, the dump of the record it lays out, one line per
// variable written (ZLIST included) and its leaving line.
#include "records/stem_converters.h"

#include <cstring>

#include "core/trace.h"
#include "core/var_name.h"
#include "records/layout_dump.h"
#include "records/record_layout.h"
#include "records/stem_fields.h"

namespace zolka {

namespace {

struct ConverterTrace {
  const char* category;
  const char* entering;
  const char* leaving;
};

constexpr ConverterTrace kMakeOd = {"MOD", "Entering make_od_from_stem ",
                                    "Leaving make_od_from_stem "};
constexpr ConverterTrace kLayOd = {"BOD", "Entering make_stem_from_od ",
                                   "Leaving make_stem_from_od "};
constexpr ConverterTrace kMakeMd = {"MMD", "Entering make_md_from_stem ",
                                    "Leaving make_md_from_stem "};
constexpr ConverterTrace kLayMd = {"BMD", "Entering make_stem_from_md ",
                                   "Leaving make_stem_from_md "};
constexpr ConverterTrace kMakePo = {"MPO", "Entering make_po_from_stem ",
                                    "Leaving make_po_from_stem "};
constexpr ConverterTrace kLayPo = {"BPO", "Entering make_stem_from_po ",
                                   "Leaving make_stem_from_po "};
constexpr ConverterTrace kMakeGo = {"MGO", "Entering make_go_from_stem ",
                                    "Leaving make_go_from_stem "};
constexpr ConverterTrace kLayGo = {"BGO", "Entering make_stem_from_go ",
                                   "Leaving make_stem_from_go "};

template <typename Record>
unsigned char* bytes_of(Record* record) {
  return reinterpret_cast<unsigned char*>(record);
}
template <typename Record>
const unsigned char* bytes_of(const Record* record) {
  return reinterpret_cast<const unsigned char*>(record);
}

// The record already holds its initial contents.
template <typename Record>
void fill_from_stem(const ConverterTrace& trace, const RecordLayout& layout, Record* record,
                    const RXSTRING& stem) {
  TraceLine(trace.category) << trace.entering;
  read_stem_fields(layout, trace.category, bytes_of(record), sizeof *record, stem);
  dump_record_when_traced(trace.category, layout, bytes_of(record));
  TraceLine(trace.category) << trace.leaving;
}

template <typename Record>
void lay_into_stem(const ConverterTrace& trace, const RecordLayout& layout, const Record* record,
                   const RXSTRING& stem) {
  if (record == nullptr) return;
  TraceLine(trace.category) << trace.entering;
  dump_record_when_traced(trace.category, layout, bytes_of(record));
  write_stem_fields(layout, trace.category, bytes_of(record), sizeof *record, stem);
  TraceLine(trace.category) << trace.leaving;
}

// A name that does not end in a period names a queue rather than a stem.
bool names_a_stem(const RXSTRING& name) {
  const size_t length = text_length(name);
  return length > 0 && name.strptr[length - 1] == '.';
}

}  // namespace

void make_od_from_stem(KXOD* od, const RXSTRING& stem) {
  if (od == nullptr) return;
  kx_init_od(od);
  if (names_a_stem(stem)) {
    fill_from_stem(kMakeOd, kObjectDescriptorLayout, od, stem);
    return;
  }
  // The plain-name route: the name, case and blanks kept, is the queue's.
  // Its caller refuses names longer than the field; a longer one is cut.
  TraceLine(kMakeOd.category) << kMakeOd.entering;
  od->ObjectType = KXOT_Q;
  size_t length = text_length(stem);
  if (length > sizeof od->ObjectName) length = sizeof od->ObjectName;
  if (length > 0) std::memcpy(od->ObjectName, stem.strptr, length);
  dump_record_when_traced(kMakeOd.category, kObjectDescriptorLayout, bytes_of(od));
}

void make_stem_from_od(const KXOD* od, const RXSTRING& stem) {
  lay_into_stem(kLayOd, kObjectDescriptorLayout, od, stem);
}

void make_md_from_stem(KXMD* md, const RXSTRING& stem) {
  if (md == nullptr) return;
  kx_init_md(md);
  fill_from_stem(kMakeMd, kMessageDescriptorLayout, md, stem);
}

void make_stem_from_md(const KXMD* md, const RXSTRING& stem) {
  lay_into_stem(kLayMd, kMessageDescriptorLayout, md, stem);
}

void make_po_from_stem(KXPMO* pmo, const RXSTRING& stem) {
  if (pmo == nullptr) return;
  kx_init_pmo(pmo);
  fill_from_stem(kMakePo, kPutOptionsLayout, pmo, stem);
}

void make_stem_from_po(const KXPMO* pmo, const RXSTRING& stem) {
  lay_into_stem(kLayPo, kPutOptionsLayout, pmo, stem);
}

void make_go_from_stem(KXGMO* gmo, const RXSTRING& stem) {
  if (gmo == nullptr) return;
  kx_init_gmo(gmo);
  fill_from_stem(kMakeGo, kGetOptionsLayout, gmo, stem);
}

void make_stem_from_go(const KXGMO* gmo, const RXSTRING& stem) {
  lay_into_stem(kLayGo, kGetOptionsLayout, gmo, stem);
}

}  // namespace zolka
