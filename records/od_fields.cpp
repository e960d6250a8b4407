// od_fields.cpp: the object descriptor KXOD as a table.  The dynamic queue
// name is read from DQM but written to DQN: a stem written after an open and
// handed to the next open does not carry its dynamic name across.  A name
// without a final period is no stem but the name of a queue.
#include <cstring>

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

// A plain name, case and blanks kept, is a queue's.  Its callers refuse
// names longer than the field; a longer one is cut.
void queue_named(unsigned char* record, const char* name, size_t length) {
  KXOD* od = reinterpret_cast<KXOD*>(record);
  od->ObjectType = KXOT_Q;
  if (length > sizeof od->ObjectName) length = sizeof od->ObjectName;
  if (length > 0) std::memcpy(od->ObjectName, name, length);
}
}  // namespace

const RecordLayout kObjectDescriptorLayout = {
    .title = kTitle,
    .indent = kIndent,
    .fields = kFields,
    .field_count = sizeof kFields / sizeof kFields[0],
    .record_size = sizeof(KXOD),
    .zlist = "AUID ON OQM OT DQN",
    .initialise = [](unsigned char* record) { kx_init_od(reinterpret_cast<KXOD*>(record)); },
    .reading = {"MOD", "make_od_from_stem"},
    .writing = {"BOD", "make_stem_from_od"},
    .from_plain_name = queue_named,
};

}  // namespace zolka
