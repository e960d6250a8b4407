// pmo_fields.cpp: the put-message options KXPMO as a table.
#include "kxic.h"
#include "records/record_layout.h"

namespace zolka {

namespace {
using D = DumpForm;
using K = StemKind;

// Rows stand in the record's own order because covers_record_exactly wants each offset to equal
// the end of the row before. Structid and Version carry no suffix, so a stem cannot change what
// kx_init_pmo put there. Each other row reads and writes the same suffix.
constexpr RecordField kFields[] = {
    {ZOLKA_FIELD(KXPMO, Structid), D::kCharacters, K::kNone, nullptr, nullptr, false},
    {ZOLKA_FIELD(KXPMO, Version), D::kInteger, K::kNone, nullptr, nullptr, false},
    {ZOLKA_FIELD(KXPMO, Options), D::kInteger, K::kNumber, "OPT", "OPT", true},
    {ZOLKA_FIELD(KXPMO, Timeout), D::kInteger, K::kNumber, "TIME", "TIME", true},
    {ZOLKA_FIELD(KXPMO, Context), D::kInteger, K::kNumber, "CON", "CON", true},
    {ZOLKA_FIELD(KXPMO, KnownDestCount), D::kInteger, K::kNumber, "KDC", "KDC", true},
    {ZOLKA_FIELD(KXPMO, UnknownDestCount), D::kInteger, K::kNumber, "UDC", "UDC", true},
    {ZOLKA_FIELD(KXPMO, InvalidDestCount), D::kInteger, K::kNumber, "IDC", "IDC", true},
    {ZOLKA_FIELD(KXPMO, ResolvedQName), D::kCharacters, K::kText, "RQN", "RQN", true},
    {ZOLKA_FIELD(KXPMO, ResolvedQMgrName), D::kCharacters, K::kText, "RQMN", "RQMN", true},
};
constexpr char kTitle[] = "KXPMO";
// The title takes 5 columns and must be shorter than the indent, so 6 is the least that passes and
// leaves one blank.
constexpr size_t kIndent = 6;
static_assert(covers_record_exactly(kFields, sizeof(KXPMO), sizeof kTitle - 1, kIndent));
}  // namespace

// zlist is spelled out by hand, so a new row with a write suffix needs that suffix added here too.
const RecordLayout kPutOptionsLayout = {
    .title = kTitle,
    .indent = kIndent,
    .fields = kFields,
    .field_count = sizeof kFields / sizeof kFields[0],
    .record_size = sizeof(KXPMO),
    .zlist = "CON IDC KDC OPT RQMN RQN TIME UDC",
    .initialise = [](unsigned char* record) { kx_init_pmo(reinterpret_cast<KXPMO*>(record)); },
    .reading = {"MPO", "make_po_from_stem"},
    .writing = {"BPO", "make_stem_from_po"},
};

}  // namespace zolka
