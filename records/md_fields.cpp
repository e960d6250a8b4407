// md_fields.cpp: the message descriptor KXMD as a table.
//
// The identifiers and the accounting token are bytes in every respect.
// ApplIdentityData and ApplOriginData are characters to the dump but travel
// through the stem as raw bytes of their full width, so whatever a get
// returned in them can be handed back unchanged.  Reading CorrelId writes no
// trace line.
#include "kxic.h"
#include "records/record_layout.h"

namespace zolka {

namespace {
using D = DumpForm;
using K = StemKind;

constexpr RecordField kFields[] = {
    {ZOLKA_FIELD(KXMD, Structid), D::kCharacters, K::kNone, nullptr, nullptr, false},
    {ZOLKA_FIELD(KXMD, Version), D::kInteger, K::kNone, nullptr, nullptr, false},
    {ZOLKA_FIELD(KXMD, Report), D::kInteger, K::kNumber, "REP", "REP", true},
    {ZOLKA_FIELD(KXMD, MsgType), D::kInteger, K::kNumber, "MSG", "MSG", true},
    {ZOLKA_FIELD(KXMD, Expiry), D::kInteger, K::kNumber, "EXP", "EXP", true},
    {ZOLKA_FIELD(KXMD, Feedback), D::kInteger, K::kNumber, "FBK", "FBK", true},
    {ZOLKA_FIELD(KXMD, Encoding), D::kInteger, K::kNumber, "ENC", "ENC", true},
    {ZOLKA_FIELD(KXMD, CodedCharSetId), D::kInteger, K::kNumber, "CCSI", "CCSI", true},
    {ZOLKA_FIELD(KXMD, Format), D::kCharacters, K::kText, "FORM", "FORM", true},
    {ZOLKA_FIELD(KXMD, Priority), D::kInteger, K::kNumber, "PRI", "PRI", true},
    {ZOLKA_FIELD(KXMD, Persistence), D::kInteger, K::kNumber, "PER", "PER", true},
    {ZOLKA_FIELD(KXMD, MsgId), D::kBytes, K::kBytes, "MSGID", "MSGID", true},
    {ZOLKA_FIELD(KXMD, CorrelId), D::kBytes, K::kBytes, "CID", "CID", false},
    {ZOLKA_FIELD(KXMD, BackoutCount), D::kInteger, K::kNumber, "BC", "BC", true},
    {ZOLKA_FIELD(KXMD, ReplyToQ), D::kCharacters, K::kText, "RTOQ", "RTOQ", true},
    {ZOLKA_FIELD(KXMD, ReplyToQMgr), D::kCharacters, K::kText, "RTOQM", "RTOQM", true},
    {ZOLKA_FIELD(KXMD, UserIdentifier), D::kCharacters, K::kText, "UID", "UID", true},
    {ZOLKA_FIELD(KXMD, AccountingToken), D::kBytes, K::kBytes, "AT", "AT", true},
    {ZOLKA_FIELD(KXMD, ApplIdentityData), D::kCharacters, K::kBytes, "AID", "AID", true},
    {ZOLKA_FIELD(KXMD, PutApplType), D::kInteger, K::kNumber, "PAT", "PAT", true},
    {ZOLKA_FIELD(KXMD, PutApplName), D::kCharacters, K::kText, "PAN", "PAN", true},
    {ZOLKA_FIELD(KXMD, PutDate), D::kCharacters, K::kText, "PD", "PD", true},
    {ZOLKA_FIELD(KXMD, PutTime), D::kCharacters, K::kText, "PT", "PT", true},
    {ZOLKA_FIELD(KXMD, ApplOriginData), D::kCharacters, K::kBytes, "AOD", "AOD", true},
};
constexpr char kTitle[] = "KXMD";
constexpr size_t kIndent = 6;
static_assert(covers_record_exactly(kFields, sizeof(KXMD), sizeof kTitle - 1, kIndent));
}  // namespace

const RecordLayout kMessageDescriptorLayout = {
    .title = kTitle,
    .indent = kIndent,
    .fields = kFields,
    .field_count = sizeof kFields / sizeof kFields[0],
    .record_size = sizeof(KXMD),
    .zlist =
        "AID AOD AT BC CID CCSI ENC EXP FBK FORM MSG MSGID PAN PAT PD PER PRI PT REP RTOQ RTOQM "
        "UID",
    .initialise = [](unsigned char* record) { kx_init_md(reinterpret_cast<KXMD*>(record)); },
    .reading = {"MMD", "make_md_from_stem"},
    .writing = {"BMD", "make_stem_from_md"},
};

}  // namespace zolka
