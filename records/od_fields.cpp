// od_fields.cpp: the object descriptor KXOD as a table.  The dynamic queue
// name is read from DQM but written to DQN: a stem written after an open and
// handed to the next open does not carry its dynamic name across.
#include "kxic.h"
#include "records/record_layout.h"

namespace zolka {

namespace {
using D = DumpForm;
using K = StemKind;

constexpr RecordField kFields[] = {
    {ZOLKA_FIELD(KXOD, Structid), D::kCharacters, K::kNone, nullptr, nullptr, false},
    {ZOLKA_FIELD(KXOD, Version), D::kInteger, K::kNone, nullptr, nullptr, false},
    {ZOLKA_FIELD(KXOD, ObjectType), D::kInteger, K::kNumber, "OT", "OT", true},
    {ZOLKA_FIELD(KXOD, ObjectName), D::kCharacters, K::kText, "ON", "ON", true},
    {ZOLKA_FIELD(KXOD, ObjectQMgrName), D::kCharacters, K::kText, "OQM", "OQM", true},
    {ZOLKA_FIELD(KXOD, DynamicQName), D::kCharacters, K::kText, "DQM", "DQN", true},
    {ZOLKA_FIELD(KXOD, AlternateUserId), D::kCharacters, K::kText, "AUID", "AUID", true},
};
constexpr char kTitle[] = "KXOD";
constexpr size_t kIndent = 5;
static_assert(covers_record_exactly(kFields, sizeof(KXOD), sizeof kTitle - 1, kIndent));
}  // namespace

const RecordLayout kObjectDescriptorLayout = {kTitle,       kIndent,
                                              kFields,      sizeof kFields / sizeof kFields[0],
                                              sizeof(KXOD), "AUID ON OQM OT DQN"};

}  // namespace zolka
