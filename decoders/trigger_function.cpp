// trigger_function.cpp: ZOLKATM, the REXX function that lays out a trigger
// message or a trigger data string in a stem.
//
// ZOLKATM(input., output.) takes a trigger message from the data stem
// input. (a first argument ending in a period) and also builds PL, the
// trigger data string to start the application with, carrying the name of
// the queue manager the calling thread is connected to.  ZOLKATM(data,
// output.) takes the trigger data string a triggered script was started
// with.  It needs no connection.
#include "core/data_stem.h"
#include "core/frame.h"
#include "core/trace.h"
#include "decoders/decoder_functions.h"
#include "decoders/message_checks.h"
#include "decoders/stem_output.h"
#include "decoders/trigger_decoder.h"

namespace zolka {
namespace {

constexpr ArgSpec kTmArgs[] = {
    {"Null input stem var", "Zero input stem var", "vinput",
     "either the name of a data stem holding a trigger message (ending in a period), or the "
     "trigger data a triggered script was started with",
     ArgRole::kDataIn},
    {"Null output stem var", "Zero output stem var", "voutput",
     "the name of the stem that receives the trigger's fields", ArgRole::kFieldsOut},
};
constexpr const FailureSpec* kTmFailures[] = {
    &kNoInputData,         &kZeroInputData,        &kCannotLocateHeader,    &kCannotFindHeader,
    &kTriggerDataTooShort, &kUnknownTriggerHeader, &kUnknownTriggerVersion, &kDataInMessageStem,
    &kMessageAsData,       &kShortTriggerMessage,  &kShortTriggerData,
};

void lay_out_trigger(Call& call);

}  // namespace

constexpr FunctionSpec kTmSpec = {
    .name = "ZOLKATM",
    .trace_name = "ZOLKAtm",
    .category = "TM",
    .args = kTmArgs,
    .failures = kTmFailures,
    .work = lay_out_trigger,
};
static_assert(is_complete_declaration(kTmSpec));

namespace {

void trigger_message(Call& call, StemOutput& out) {
  call.trace() << "Processing a Trigger Message";
  DataStem message(call.arg(0));
  const int32_t claimed_length = static_cast<int32_t>(message.read_length());
  message.fetch_bytes();
  MessageView bytes;
  DecodeFailure failure;
  if (!check_trigger_message(claimed_length, message.bytes(), message.bytes_length(), out, &bytes,
                             &failure)) {
    call.fail(*failure.spec, failure.numbers[0], failure.numbers[1]);
    return;
  }
  call.trace() << "Unravelling a TM message";
  char queue_manager[kTriggerQueueManagerLength];
  call.queue_manager_name(queue_manager);
  write_trigger_message(bytes, queue_manager, out);
  call.trace() << "Unravelled the TM";
  call.succeed();
}

void trigger_data(Call& call, StemOutput& out) {
  call.trace() << "Processing Trigger Data";
  const RXSTRING& data = call.arg(0);
  DecodeFailure failure;
  if (!check_trigger_data(data.strptr, data.strlength, out, &failure)) {
    call.fail(*failure.spec, failure.numbers[0], failure.numbers[1]);
    return;
  }
  call.trace() << "Unravelling Trigger Data";
  write_trigger_data(data.strptr, out);
  call.trace() << "Unravelled the Trigger Data";
  call.succeed();
}

void lay_out_trigger(Call& call) {
  const RXSTRING& first = call.arg(0);
  StemOutput out(call, 1, StemOutput::SetTrace::kDecoderLine);
  // A stem name ends in its period; anything else is trigger data.
  if (first.strptr[first.strlength - 1] == '.') {
    trigger_message(call, out);
  } else {
    trigger_data(call, out);
  }
}

}  // namespace
}  // namespace zolka
