// put.cpp: ZOLKAPUT: one message from a data stem onto an open object.
//
// The length comes from the data stem's 0 variable and the bytes from its 1
// variable.  A length larger than the bytes the 1 variable holds is refused
// with -16: the queue manager must never be handed more bytes than exist,
// and putting fewer than the script asked for would deliver a message that
// is not the one it meant.
#include <cstring>

#include "core/frame.h"
#include "core/trace.h"
#include "core/variable_pool.h"
#include "core/variables.h"
#include "objects/handle_checks.h"
#include "objects/object_functions.h"
#include "objects/thread_ownership.h"
#include "records/stem_converters.h"

namespace zolka {
namespace {

constexpr ArgSpec kPutArgs[] = {
    {"Null handle", "Zero data handle", "dhandle", "the handle of the open object to put to"},
    {"Null data stem var", "Zero data stem var", "vdata",
     "the name of the data stem: its 0 variable holds the length, its 1 variable the bytes"},
    {"Null Input MsgDesc", "Zero length Input MsgDesc", "vides",
     "the name of the message descriptor stem to put with"},
    {"Null Output MsgDesc", "Zero length Output MsgDesc", "vodes",
     "the name of the stem that receives the message descriptor as put"},
    {"Null input PMO", "Zero length input PMO", "vimpo", "the name of the put options stem"},
    {"Null output PMO", "Zero length output PMO", "vopmo",
     "the name of the stem that receives the put options as the queue manager left them"},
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
    .connection_probe = isthreadconn,
    .failures = kPutFailures,
    .work = put_message,
};
static_assert(is_complete_declaration(kPutSpec));

namespace {

void put_message(Call& call) {
  for (size_t i = 0; i < 6; ++i) trace_argument(call, i);

  const int32_t number = handle_number(call, 0);
  KXMD md;
  KXPMO pmo;
  make_md_from_stem(&md, call.arg(2));
  make_po_from_stem(&pmo, call.arg(4));
  uint32_t length = 0;
  get_var0(call.arg(1), &length);
  RXSTRING data;
  get_var1(call.arg(1), &data);
  {
    TraceLine line("PUT");
    line << "Value at ";
    line.address(data.strptr);
    line << " Length " << data.strlength << " Data <";
    line.text_until_nul(data.strptr, data.strlength);
    line << "> ";
  }

  QueueObject* record = checked_record(call, number, kPutOutOfRange, kPutInvalid);
  if (record != nullptr && length > data.strlength) {
    call.fail(kLengthBeyondData, length, static_cast<unsigned long>(data.strlength));
    record = nullptr;
  }
  if (record != nullptr) {
    TraceLine("PUT") << "PUT Maxdatalen is " << length;
    record->put_call(&md, &pmo, static_cast<KXLONG>(length), data.strptr);
    TraceLine("PUT") << "PUT RC " << record->completion_code << " AC " << record->reason_code;
    call.client_result(record->completion_code, record->reason_code);
    make_stem_from_md(&md, call.arg(3));
    make_stem_from_po(&pmo, call.arg(5));
  }

  if (data.strptr != nullptr) {
    {
      TraceLine line("PUT");
      line << "Freemaining area ";
      line.address(data.strptr);
    }
    const ULONG release_rc = release_fetched(&data);
    TraceLine("PUT") << "Freemaining RC = " << release_rc;
  }
}

}  // namespace
}  // namespace zolka
