// hxt_function.cpp: ZOLKAHXT, the REXX function that lays out the
// dead-letter or transmission-queue header at the front of a message.
//
// ZOLKAHXT(input., output.) reads the message from the data stem input.
// (length in tail 0, bytes in tail 1) and writes the header's fields, the
// data after the header (tails 0 and 1, ready for another decoder) and a
// ZLIST into output.; for a transmission-queue header also the embedded
// message descriptor.  It needs no connection.
#include <cstring>

#include "core/data_stem.h"
#include "core/frame.h"
#include "core/trace.h"
#include "decoders/decoder_functions.h"
#include "decoders/header_decoder.h"
#include "decoders/message_checks.h"
#include "decoders/stem_output.h"
#include "records/stem_converters.h"

namespace zolka {
namespace {

constexpr ArgSpec kHxtArgs[] = {
    {"Null input stem var", "Zero input stem var", "vinput",
     "the name of the data stem holding the message: its 0 variable the length, its 1 "
     "variable the bytes",
     ArgRole::kDataIn},
    {"Null output stem var", "Zero output stem var", "voutput",
     "the name of the stem that receives the header's fields and the data after it",
     ArgRole::kFieldsOut},
};
constexpr const FailureSpec* kHxtFailures[] = {
    &kNoInputData,   &kZeroInputData,   &kCannotLocateHeader, &kCannotFindHeader,
    &kUnknownHeader, &kShortDeadLetter, &kShortTransmission,
};

void lay_out_header(Call& call);

}  // namespace

constexpr FunctionSpec kHxtSpec = {
    .name = "ZOLKAHXT",
    .trace_name = "ZOLKAhxt",
    .category = "HXT",
    .args = kHxtArgs,
    .failures = kHxtFailures,
    .work = lay_out_header,
};
static_assert(is_complete_declaration(kHxtSpec));

namespace {

void trace_layout(const Call& call, const HeaderLayout& layout) {
  const char* name = layout.header_name();
  call.trace() << " Msg  length " << static_cast<unsigned long>(layout.message.length) << " "
               << name << "  length " << static_cast<unsigned long>(layout.header_length)
               << " Data length " << static_cast<unsigned long>(layout.data_length()) << " ";
  TraceLine line = call.trace();
  line << " Data area ";
  line.address(layout.message.bytes);
  line << " Start of " << name << " ";
  line.address(layout.message.bytes);
  line << " Start of data ";
  line.address(layout.data());
  line << " <";
  line.text_until_nul(layout.data(), layout.data_length());
  line << "> ";
}

void lay_out_header(Call& call) {
  const RXSTRING& output_stem = call.arg(1);
  DataStem message(call.arg(0));
  const int32_t claimed_length = static_cast<int32_t>(message.read_length());
  message.fetch_bytes();
  HeaderLayout layout;
  DecodeFailure failure;
  if (!check_header(claimed_length, message.bytes(), message.bytes_length(), &layout, &failure)) {
    call.fail(*failure.spec, failure.numbers[0], failure.numbers[1]);
    return;
  }

  const bool dead_letter = layout.kind == HeaderKind::kDeadLetter;
  call.trace() << (dead_letter ? "Unravelling a DLH" : "Unravelling a XQH");
  trace_layout(call, layout);
  DataStem(output_stem)
      .write(static_cast<uint32_t>(layout.data_length()), layout.data(), layout.data_length());

  StemOutput out(call, 1, StemOutput::SetTrace::kDecoderLine);
  write_header_fields(layout, out);
  if (!dead_letter) {
    call.trace() << "Generating the XQH.MD";
    const KXMD descriptor = embedded_descriptor(layout);
    make_stem_from_md(&descriptor, output_stem);
    call.trace() << "End of XQH.MD generation";
  }
  out.set("ZLIST", header_zlist(layout.kind));
  call.trace() << (dead_letter ? "Unravelled the DLH" : "Unravelled the XQH");
  call.succeed();
}

}  // namespace
}  // namespace zolka
