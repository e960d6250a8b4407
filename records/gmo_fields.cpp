// gmo_fields.cpp: the get-message options KXGMO as a table.  The two signal
// fields are dumped but never carried by the stem.
#include "kxic.h"
#include "records/record_layout.h"

namespace zolka {

namespace {
using D = DumpForm;
using K = StemKind;

// Row order is the order of the dump's lines. Rows with K::kNone have null stem names and so
// appear in the dump alone; OPT, WAIT and RQN are the three the stem carries.
constexpr RecordField kFields[] = {
    {ZOLKA_FIELD(KXGMO, Structid), D::kCharacters, K::kNone, nullptr, nullptr, false},
    {ZOLKA_FIELD(KXGMO, Version), D::kInteger, K::kNone, nullptr, nullptr, false},
    {ZOLKA_FIELD(KXGMO, Options), D::kInteger, K::kNumber, "OPT", "OPT", true},
    {ZOLKA_FIELD(KXGMO, WaitInterval), D::kInteger, K::kNumber, "WAIT", "WAIT", true},
    {ZOLKA_FIELD(KXGMO, Signal1), D::kInteger, K::kNone, nullptr, nullptr, false},
    {ZOLKA_FIELD(KXGMO, Signal2), D::kInteger, K::kNone, nullptr, nullptr, false},
    {ZOLKA_FIELD(KXGMO, ResolvedQName), D::kCharacters, K::kText, "RQN", "RQN", true},
};
constexpr char kTitle[] = "KXGMO";
constexpr size_t kIndent = 6;
// Checked at compile time, so a table that does not fit KXGMO stops the build. The 1 taken off
// drops the closing null: kTitle takes 6 bytes, and 5 are passed.
static_assert(covers_record_exactly(kFields, sizeof(KXGMO), sizeof kTitle - 1, kIndent));
}  // namespace

// zlist repeats the table's three stem names in alphabetical order, so a change to those names
// must be made in both places.
const RecordLayout kGetOptionsLayout = {
    .title = kTitle,
    .indent = kIndent,
    .fields = kFields,
    .field_count = sizeof kFields / sizeof kFields[0],
    .record_size = sizeof(KXGMO),
    .zlist = "OPT RQN WAIT",
    .initialise = [](unsigned char* record) { kx_init_gmo(reinterpret_cast<KXGMO*>(record)); },
    .reading = {"MGO", "make_go_from_stem"},
    .writing = {"BGO", "make_stem_from_go"},
};

}  // namespace zolka
