// event_function.cpp: ZOLKAEVENT, the REXX function that lays out an event
// message (queue-manager, performance or channel event) in a stem.
//
// ZOLKAEVENT(input., output.) reads the message from the data stem input.
// and writes TYPE, NAME, REA, one variable (or one list of variables) per
// parameter record under its short name, and a ZLIST into output..  It
// needs no connection.
#include <cstdlib>

#include "core/data_stem.h"
#include "core/frame.h"
#include "decoders/decoder_functions.h"
#include "decoders/event_decoder.h"
#include "decoders/message_checks.h"
#include "decoders/stem_output.h"

namespace zolka {
namespace {

constexpr ArgSpec kEventArgs[] = {
    {"Null input stem var", "Zero input stem var", "vinput",
     "the name of the data stem holding the event message: its 0 variable the length, its 1 "
     "variable the bytes",
     ArgRole::kDataIn},
    {"Null output stem var", "Zero output stem var", "voutput",
     "the name of the stem that receives the event's type, name, reason and parameters",
     ArgRole::kFieldsOut},
};
constexpr FailureSpec kNoZlistStorage = {
    -18, "No storage for the ZLIST (%lu bytes!) ",
    "no storage for the list of the variables set; the number is its length"};
constexpr const FailureSpec* kEventFailures[] = {
    &kNoInputData,     &kZeroInputData,  &kCannotLocateHeader,   &kCannotFindHeader,
    &kNotAnEvent,      &kShortEvent,     &kUnknownEventCategory, &kUnknownEventType,
    &kNoEventElements, &kElementPastEnd, &kElementBadLength,     &kElementBadCount,
    &kNoZlistStorage,
};

void lay_out_event(Call& call);

}  // namespace

constexpr FunctionSpec kEventSpec = {
    .name = "ZOLKAEVENT",
    .trace_name = "ZOLKAevent",
    .category = "EVENT",
    .args = kEventArgs,
    .failures = kEventFailures,
    .work = lay_out_event,
};
static_assert(is_complete_declaration(kEventSpec));

namespace {

void lay_out_event(Call& call) {
  DataStem message(call.arg(0));
  const int32_t claimed_length = static_cast<int32_t>(message.read_length());
  message.fetch_bytes();
  StemOutput out(call, 1, StemOutput::SetTrace::kPutVar);
  EventSummary summary;
  DecodeFailure failure;
  if (!check_event(claimed_length, message.bytes(), message.bytes_length(), out, &summary,
                   &failure)) {
    call.fail(*failure.spec, failure.numbers[0], failure.numbers[1]);
    return;
  }
  // The ZLIST grows with the lists of the message; its storage is had
  // before anything is written, so a shortage leaves the stem untouched.
  char* zlist = static_cast<char*>(std::malloc(summary.zlist_length));
  if (zlist == nullptr) {
    call.fail(kNoZlistStorage, static_cast<unsigned long>(summary.zlist_length));
    return;
  }
  write_event(summary, zlist, out);
  std::free(zlist);
  call.succeed();
}

}  // namespace
}  // namespace zolka
