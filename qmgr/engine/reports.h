// reports.h: report messages, which tell the sender of a message what
// became of it.
//
// A message asks for them with report options in its descriptor and names
// where they go with its reply-to queue and queue manager.  The queue
// manager sends:
//   confirm on arrival (KXFB_COA) when the message is placed on its
//     destination queue: by the receiving queue manager for a message that
//     crossed a channel; for a put under syncpoint when it is committed;
//   confirm on delivery (KXFB_COD) when an application gets it
//     destructively; for a get under syncpoint when it is committed;
//   expiration (KXFB_EXPIRATION) when it is discarded for having expired,
//     because a get or browse came to it;
//   exception (the feedback is the reason) when a channel cannot put it on
//     its destination queue.
// The plain option asks for a report without data, _WITH_DATA for one
// with the first 100 bytes of the message, _WITH_FULL_DATA for one with
// all of it.  A report has a new message identifier (the original's with
// KXRO_PASS_MSG_ID) and the original's message identifier as correlation
// identifier (its correlation identifier with KXRO_PASS_CORREL_ID); it has
// the original's priority, persistence and identity context, and the
// queue manager as its putter.  Reports are never reported on, and a
// message on its way (behind a dead-letter or transmission header) is not
// yet delivered: getting it confirms nothing.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "engine/message_formats.h"
#include "kxic.h"
#include "store/store.h"

namespace kxqm {

enum class ReportKind { kCoa, kCod, kExpiration, kException };

// One kind of report: its short name ("coa"; kxqm put's --report takes it,
// and it with -with-data and -with-full-data), its three options, each
// holding the one before, and the feedback it carries (KXFB_NONE for an
// exception, whose feedback is the reason the message could not be
// delivered).
struct ReportFamily {
  ReportKind kind;
  const char* name;
  KXLONG plain;
  KXLONG with_data;
  KXLONG with_full_data;
  KXLONG feedback;
};
std::span<const ReportFamily> report_families();

// A report option that asks for no report but says how reports are made
// (the message or correlation identifier they carry) or what becomes of an
// undeliverable message, with its short name ("pass-msg-id").
struct ReportModifier {
  const char* name;
  KXLONG option;
};
std::span<const ReportModifier> report_modifiers();

// The reason a put's report options answer: KXRC_NONE; the warning
// KXRC_UNKNOWN_REPORT_OPTION for options this queue manager does not know
// but may ignore; or KXRC_REPORT_OPTIONS_ERROR for options it must refuse.
// Unknown options that a message bound for another queue manager may carry
// are accepted for one without a warning, since that queue manager may
// know them.
KXLONG check_report_options(KXLONG report, bool bound_elsewhere);
// Whether the report options ask for any report at all (the message then
// needs a reply-to queue).
bool asks_for_reports(KXLONG report);

// Whether the message that original describes asks for a report of kind.
bool wants_report(const KXMD& original, ReportKind kind);

// The rule by which a get outside a unit of work holds, under owner, the
// messages whose stored descriptor may ask for a report of kind (see
// HoldRule in store.h): the byte of the descriptor's report options that
// holds the family's bits.  It may hold a message that wants no report in
// the end (one on its way, or a report); it never misses one that does.
HoldRule report_hold_rule(ReportKind kind, std::int64_t owner);

// A report message and where it goes.
struct Report {
  KXMD md;
  Bytes data;
  std::string reply_queue;
  std::string reply_qmgr;
};

// The report of kind on the message described by original (with the
// priority and persistence it was stored with) and data, from queue
// manager qmgr_name; feedback is the reason for an exception report.
Report make_report(ReportKind kind, const KXMD& original, std::int32_t priority, bool persistent,
                   std::span<const std::uint8_t> data, KXLONG feedback, std::string_view qmgr_name);

}  // namespace kxqm
