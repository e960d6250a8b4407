// gmo_fields.cpp: the get-message options KXGMO as a table.  The two signal
// fields are dumped but never carried by the stem.
#include "kxic.h"
#include "records/record_layout.h"

namespace zolka {

namespace {
using D = DumpForm;
using K = StemKind;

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
static_assert(covers_record_exactly(kFields, sizeof(KXGMO), sizeof kTitle - 1, kIndent));
}  // namespace

const RecordLayout kGetOptionsLayout = {
    kTitle, kIndent, kFields, sizeof kFields / sizeof kFields[0], sizeof(KXGMO), "OPT RQN WAIT"};

}  // namespace zolka
