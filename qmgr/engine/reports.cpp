// reports.cpp: checking report options and making report messages (see
// reports.h).
#include "engine/reports.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "engine/message_context.h"
#include "engine/names.h"

namespace kxqm {

namespace {

// In the order of ReportKind.
constexpr ReportFamily kFamilies[] = {
    {ReportKind::kCoa, "coa", KXRO_COA, KXRO_COA_WITH_DATA, KXRO_COA_WITH_FULL_DATA, KXFB_COA},
    {ReportKind::kCod, "cod", KXRO_COD, KXRO_COD_WITH_DATA, KXRO_COD_WITH_FULL_DATA, KXFB_COD},
    {ReportKind::kExpiration, "expiration", KXRO_EXPIRATION, KXRO_EXPIRATION_WITH_DATA,
     KXRO_EXPIRATION_WITH_FULL_DATA, KXFB_EXPIRATION},
    {ReportKind::kException, "exception", KXRO_EXCEPTION, KXRO_EXCEPTION_WITH_DATA,
     KXRO_EXCEPTION_WITH_FULL_DATA, KXFB_NONE},
};

constexpr ReportModifier kModifiers[] = {
    {"pass-msg-id", KXRO_PASS_MSG_ID},
    {"pass-correl-id", KXRO_PASS_CORREL_ID},
    {"discard-msg", KXRO_DISCARD_MSG},
};

// Each family's options lie in one byte of the report options (so that a
// hold rule can find them there).
constexpr bool within_one_byte(KXLONG options) {
  for (int shift = 0; shift < 32; shift += 8)
    if ((options & ~(0xffL << shift)) == 0) return true;
  return false;
}
static_assert(std::all_of(std::begin(kFamilies), std::end(kFamilies),
                          [](const ReportFamily& f) { return within_one_byte(f.with_full_data); }));

// How much of the original message a report with data carries.
constexpr std::size_t kReportDataLength = 100;

const ReportFamily& family_of(ReportKind kind) {
  return *std::find_if(std::begin(kFamilies), std::end(kFamilies),
                       [kind](const ReportFamily& f) { return f.kind == kind; });
}

// The options of the family that report holds: 0 or one of its three.
KXLONG family_options(KXLONG report, const ReportFamily& f) {
  return report & f.with_full_data;
}

KXLONG known_options() {
  KXLONG known = 0;
  for (const ReportModifier& m : kModifiers) known |= m.option;
  for (const ReportFamily& f : kFamilies) known |= f.with_full_data;
  return known;
}

bool on_its_way(const KXMD& md) {
  return std::memcmp(md.Format, KXFMT_DEAD_LETTER_HEADER, sizeof md.Format) == 0 ||
         std::memcmp(md.Format, KXFMT_XMIT_Q_HEADER, sizeof md.Format) == 0;
}

}  // namespace

std::span<const ReportFamily> report_families() {
  return kFamilies;
}

std::span<const ReportModifier> report_modifiers() {
  return kModifiers;
}

KXLONG check_report_options(KXLONG report, bool bound_elsewhere) {
  for (const ReportFamily& f : kFamilies) {
    const KXLONG given = family_options(report, f);
    // A data option without the report it adds to means nothing.
    if (given != 0 && given != f.plain && given != f.with_data && given != f.with_full_data)
      return KXRC_REPORT_OPTIONS_ERROR;
  }
  const KXLONG unknown = report & ~known_options();
  if ((unknown & KXRO_REJECT_UNSUP_MASK) != 0) return KXRC_REPORT_OPTIONS_ERROR;
  if ((unknown & KXRO_ACCEPT_UNSUP_IF_XMIT_MASK) != 0 && !bound_elsewhere)
    return KXRC_REPORT_OPTIONS_ERROR;
  // Those travel on to be judged where the message arrives; the rest are
  // ignored.
  return (unknown & KXRO_ACCEPT_UNSUP_MASK) != 0 ? KXRC_UNKNOWN_REPORT_OPTION : KXRC_NONE;
}

bool asks_for_reports(KXLONG report) {
  return std::any_of(std::begin(kFamilies), std::end(kFamilies),
                     [report](const ReportFamily& f) { return family_options(report, f) != 0; });
}

bool wants_report(const KXMD& original, ReportKind kind) {
  if (original.MsgType == KXMT_REPORT || on_its_way(original)) return false;
  if (family_options(original.Report, family_of(kind)) == 0) return false;
  return !name_from_field(original.ReplyToQ, sizeof original.ReplyToQ).empty();
}

HoldRule report_hold_rule(ReportKind kind, std::int64_t owner) {
  // The descriptor is stored as the record is laid out in memory, so the
  // byte is found the same way: in a record whose report options are the
  // family's bits alone.
  static const auto bytes_of = [](KXLONG options) {
    KXMD md{};
    md.Report = options;
    std::uint8_t raw[sizeof md];
    std::memcpy(raw, &md, sizeof md);
    HoldRule rule;
    for (std::size_t i = offsetof(KXMD, Report); i < offsetof(KXMD, Report) + sizeof md.Report;
         ++i) {
      if (raw[i] == 0) continue;
      rule.offset = i;
      rule.mask = raw[i];
    }
    return rule;
  };
  static const HoldRule rules[] = {
      bytes_of(family_of(ReportKind::kCoa).with_full_data),
      bytes_of(family_of(ReportKind::kCod).with_full_data),
      bytes_of(family_of(ReportKind::kExpiration).with_full_data),
      bytes_of(family_of(ReportKind::kException).with_full_data),
  };
  HoldRule rule = rules[static_cast<int>(kind)];
  rule.owner = owner;
  return rule;
}

Report make_report(ReportKind kind, const KXMD& original, std::int32_t priority, bool persistent,
                   std::span<const std::uint8_t> data, KXLONG feedback,
                   std::string_view qmgr_name) {
  const ReportFamily& f = family_of(kind);
  const KXLONG options = family_options(original.Report, f);
  std::size_t carried = 0;
  if (options == f.with_full_data) {
    carried = data.size();
  } else if (options == f.with_data) {
    carried = std::min(data.size(), kReportDataLength);
  }

  Report r;
  r.md = system_descriptor(KXFMT_NONE, qmgr_name);
  r.md.MsgType = KXMT_REPORT;
  r.md.Feedback = kind == ReportKind::kException ? feedback : f.feedback;
  r.md.Priority = priority;
  r.md.Persistence = persistent ? KXPER_PERSISTENT : KXPER_NOT_PERSISTENT;
  if (original.Report & KXRO_PASS_MSG_ID)
    std::memcpy(r.md.MsgId, original.MsgId, sizeof r.md.MsgId);
  std::memcpy(r.md.CorrelId,
              (original.Report & KXRO_PASS_CORREL_ID) ? original.CorrelId : original.MsgId,
              sizeof r.md.CorrelId);
  // The report speaks for the original's sender, and describes the data
  // it carries of the original.
  copy_context(original, &r.md, true);
  r.md.Encoding = original.Encoding;
  r.md.CodedCharSetId = original.CodedCharSetId;
  if (carried > 0) std::memcpy(r.md.Format, original.Format, sizeof r.md.Format);
  pad_into_field(r.md.ReplyToQ, sizeof r.md.ReplyToQ, "");
  pad_into_field(r.md.ReplyToQMgr, sizeof r.md.ReplyToQMgr, qmgr_name);
  r.data.assign(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(carried));
  r.reply_queue = name_from_field(original.ReplyToQ, sizeof original.ReplyToQ);
  r.reply_qmgr = name_from_field(original.ReplyToQMgr, sizeof original.ReplyToQMgr);
  if (r.reply_qmgr.empty()) r.reply_qmgr = qmgr_name;
  return r;
}

}  // namespace kxqm
