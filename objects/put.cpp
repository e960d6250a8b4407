// put.cpp: ZOLKAPUT: one message from a data stem onto an open object.
//
// The length comes from the data stem's 0 variable and the bytes from its 1
// variable.  A length larger than the bytes the 1 variable holds is refused
// with -16: the queue manager must never be handed more bytes than exist,
// and putting fewer than the script asked for would deliver a message that
// is not the one it meant.
#include "core/data_stem.h"
#include "core/frame.h"
#include "core/trace.h"
#include "objects/handle_checks.h"
#include "objects/object_functions.h"
#include "objects/thread_ownership.h"
#include "records/record_layout.h"
#include "records/stem_converters.h"

namespace zolka {
namespace {

constexpr ArgSpec kPutArgs[] = {
    {"Null handle", "Zero data handle", "dhandle", "the handle of the open object to put to",
     ArgRole::kHandle},
    {"Null data stem var", "Zero data stem var", "vdata",
     "the name of the data stem: its 0 variable holds the length, its 1 variable the bytes",
     ArgRole::kDataIn},
    {"Null Input MsgDesc", "Zero length Input MsgDesc", "vides",
     "the name of the message descriptor stem to put with", ArgRole::kRecordIn,
     &kMessageDescriptorLayout},
    {"Null Output MsgDesc", "Zero length Output MsgDesc", "vodes",
     "the name of the stem that receives the message descriptor as put", ArgRole::kRecordOut,
     &kMessageDescriptorLayout},
    {"Null input PMO", "Zero length input PMO", "vimpo", "the name of the put options stem",
     ArgRole::kRecordIn, &kPutOptionsLayout},
    {"Null output PMO", "Zero length output PMO", "vopmo",
     "the name of the stem that receives the put options as the queue manager left them",
     ArgRole::kRecordOut, &kPutOptionsLayout},
};
constexpr FailureSpec kPutOutOfRange = handle_out_of_range(-14);
constexpr FailureSpec kPutInvalid = invalid_handle(-15);
constexpr FailureSpec kLengthBeyondData = {
    -16, "Data length %lu exceeds the data (%lu bytes) ",
    "the data stem's 0 variable claims more bytes than its 1 variable holds; the numbers are "
    "the two lengths"};
constexpr const FailureSpec* kPutFailures[] = {
    &kPutOutOfRange,
    &kPutInvalid,
    &kHandleNotOwned,
    &kLengthBeyondData,
};

void put_message(Call& call);

}  // namespace

constexpr FunctionSpec kPutSpec = {
    .name = "ZOLKAPUT",
    .trace_name = "ZOLKAput",
    .category = "PUT",
    .args = kPutArgs,
    .argument_trace = ArgumentTrace::kInOrder,
    .needs_connection = true,
    .failures = kPutFailures,
    .work = put_message,
};
static_assert(is_complete_declaration(kPutSpec));

namespace {

void put_message(Call& call) {
  const int32_t number = call.number(0);
  KXMD md;
  KXPMO pmo;
  read_record(call, 2, &md);
  read_record(call, 4, &pmo);
  // The bytes fetched are released, with their trace lines, when `data` goes.
  DataStem data(call.arg(1), call.spec().category);
  const uint32_t length = data.read_length();
  data.fetch_bytes();
  {
    TraceLine line = call.trace();
    line << "Value at ";
    line.address(data.fetched().strptr);
    line << " Length " << data.fetched().strlength << " Data <";
    line.text_until_nul(data.fetched().strptr, data.fetched().strlength);
    line << "> ";
  }

  QueueObject* record = checked_record(call, number, kPutOutOfRange, kPutInvalid);
  if (record != nullptr && length > data.bytes_length()) {
    call.fail(kLengthBeyondData, length, static_cast<unsigned long>(data.bytes_length()));
    record = nullptr;
  }
  if (record != nullptr) {
    call.trace() << "PUT Maxdatalen is " << length;
    record->put_call(&md, &pmo, static_cast<KXLONG>(length), data.bytes());
    call.trace() << "PUT RC " << record->completion_code << " AC " << record->reason_code;
    call.client_result(record->completion_code, record->reason_code);
    write_record(call, 3, md);
    write_record(call, 5, pmo);
  }
}

}  // namespace
}  // namespace zolka
