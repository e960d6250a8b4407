// Laying records out into stems: the value forms, the variables and ZLIST
// each output converter sets, and records that travel out and back intact.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/records/record_access.h"

namespace zolka_test {
namespace {

// Lays `record` out into OUT. and returns the run.
template <typename Record>
ScriptRun laid_out(const char* kind, const Record& record, const std::string& after = "") {
  ScriptRun run = run_records(std::string("call TLAY '") + kind + "', 'OUT.', " +
                              hex_literal(bytes_of(record)) + "\n" + after);
  EXPECT_EQ(run.start_rc, 0);
  return run;
}

size_t variables_with_prefix(const ScriptRun& run, const std::string& prefix) {
  size_t count = 0;
  for (const auto& entry : run.variables) count += entry.first.rfind(prefix, 0) == 0;
  return count;
}

KXMD sample_md() {
  KXMD md;
  kx_init_md(&md);
  md.Report = 0x7fffffff;
  md.MsgType = 2;
  md.Feedback = 258;
  md.CodedCharSetId = 1208;
  std::memcpy(md.Format, "TEXT    ", 8);
  md.Priority = 9;
  md.Persistence = 1;
  for (int i = 0; i < 24; ++i) md.MsgId[i] = static_cast<KXBYTE>(i * 11);  // starts with NUL
  md.CorrelId[5] = 0x80;
  md.CorrelId[23] = 'z';
  md.BackoutCount = 3;
  std::memset(md.ReplyToQ, ' ', 48);
  std::memcpy(md.ReplyToQ, "REPLY.Q", 7);
  std::memcpy(md.ReplyToQMgr, "QM1", 3);
  std::memcpy(md.UserIdentifier, "user12345678", 12);
  for (int i = 0; i < 32; ++i) md.AccountingToken[i] = static_cast<KXBYTE>(255 - i);
  md.ApplIdentityData[1] = 'I';
  md.ApplIdentityData[31] = 'D';
  md.PutApplType = 6;
  std::memcpy(md.PutApplName, "put application name 28 ch.", 28);
  std::memcpy(md.PutDate, "20261215", 8);
  std::memcpy(md.PutTime, "03035599", 8);
  std::memcpy(md.ApplOriginData, "\0o\0\x80", 4);
  return md;
}

TEST(StemWriting, MessageDescriptorValueForms) {
  ScriptRun run = laid_out("MD", sample_md());
  EXPECT_EQ(run.var("OUT.REP"), "2147483647");
  EXPECT_EQ(run.var("OUT.EXP"), "4294967295");
  EXPECT_EQ(run.var("OUT.ENC"), "546");
  EXPECT_EQ(run.var("OUT.FORM"), "TEXT    ");
  EXPECT_EQ(run.var("OUT.RTOQ"), "REPLY.Q" + std::string(41, ' '));  // all 48 kept
  EXPECT_EQ(run.var("OUT.RTOQM"), "QM1");
  EXPECT_EQ(run.var("OUT.UID"), "user12345678");
  EXPECT_EQ(run.var("OUT.PAN"), "put application name 28 ch.");
  EXPECT_EQ(run.var("OUT.MSGID"), field(sample_md().MsgId));
  EXPECT_EQ(run.var("OUT.CID"), field(sample_md().CorrelId));
  EXPECT_EQ(run.var("OUT.AT"), field(sample_md().AccountingToken));
  EXPECT_EQ(run.var("OUT.AID"), field(sample_md().ApplIdentityData));
  EXPECT_EQ(run.var("OUT.AOD"), std::string("\0o\0\x80", 4));
}

TEST(StemWriting, EmptyFieldsAreWrittenInTheirForms) {
  KXMD md;
  kx_init_md(&md);
  ScriptRun run = laid_out("MD", md);
  EXPECT_EQ(run.var("OUT.FORM"), "");
  EXPECT_EQ(run.var("OUT.MSGID"), std::string(24, '\0'));
  EXPECT_EQ(run.var("OUT.AOD"), std::string(4, '\0'));  // four NULs, not empty
  EXPECT_EQ(run.var("OUT.PRI"), "4294967295");
}

TEST(StemWriting, ObjectDescriptorNamesKeepEveryCharacterUpToANul) {
  KXOD od;
  kx_init_od(&od);
  od.ObjectType = -1;
  std::memset(od.ObjectName, ' ', 48);
  std::memcpy(od.ObjectName, "Q1", 2);
  std::memset(od.ObjectQMgrName, 'M', 48);  // full width, no NUL anywhere
  std::memcpy(od.AlternateUserId, "ab\0cd", 5);
  ScriptRun run = laid_out("OD", od, "back = TMAKE('OD', 'OUT.')\n");
  EXPECT_EQ(run.var("OUT.OT"), "4294967295");
  EXPECT_EQ(run.var("OUT.ON"), "Q1" + std::string(46, ' '));
  EXPECT_EQ(run.var("OUT.OQM"), std::string(48, 'M'));
  EXPECT_EQ(run.var("OUT.DQN"), "AKX.*");
  EXPECT_EQ(run.var("OUT.DQM"), "<unset>");
  EXPECT_EQ(run.var("OUT.AUID"), "ab");
  KXOD back;
  ASSERT_EQ(run.var("BACK").size(), sizeof back);
  std::memcpy(&back, run.var("BACK").data(), sizeof back);
  EXPECT_EQ(back.ObjectType, -1);
  EXPECT_EQ(field(back.ObjectName), field(od.ObjectName));
}

struct ZlistCase {
  const char* kind;
  const char* zlist;
  size_t variables;  // ZLIST included
};

TEST(StemWriting, EachConverterSetsItsVariablesAndZlist) {
  KXOD od;
  kx_init_od(&od);
  KXMD md;
  kx_init_md(&md);
  KXPMO pmo;
  kx_init_pmo(&pmo);
  KXGMO gmo;
  kx_init_gmo(&gmo);
  const ZlistCase cases[] = {
      {"OD", "AUID ON OQM OT DQN", 6},
      {"MD",
       "AID AOD AT BC CID CCSI ENC EXP FBK FORM MSG MSGID PAN PAT PD PER PRI PT REP RTOQ RTOQM "
       "UID",
       23},
      {"PMO", "CON IDC KDC OPT RQMN RQN TIME UDC", 9},
      {"GMO", "OPT RQN WAIT", 4},
  };
  const std::string records[] = {bytes_of(od), bytes_of(md), bytes_of(pmo), bytes_of(gmo)};
  for (size_t i = 0; i < 4; ++i) {
    ScriptRun run = run_records(std::string("call TLAY '") + cases[i].kind + "', 'OUT.', " +
                                hex_literal(records[i]) + "\n");
    EXPECT_EQ(run.var("OUT.ZLIST"), cases[i].zlist) << cases[i].kind;
    EXPECT_EQ(variables_with_prefix(run, "OUT."), cases[i].variables) << cases[i].kind;
    // Every suffix listed was written.
    std::string list = cases[i].zlist;
    for (size_t start = 0; start < list.size();) {
      size_t end = list.find(' ', start);
      if (end == std::string::npos) end = list.size();
      const std::string name = "OUT." + list.substr(start, end - start);
      EXPECT_TRUE(run.has(name)) << name;
      start = end + 1;
    }
  }
}

TEST(StemWriting, RecordsTravelOutAndBackUnchanged) {
  KXMD md = sample_md();
  KXPMO pmo;
  kx_init_pmo(&pmo);
  pmo.Options = 8196;
  pmo.Timeout = 0;
  pmo.Context = -7;
  pmo.KnownDestCount = 1;
  pmo.UnknownDestCount = 2;
  pmo.InvalidDestCount = 3;
  std::memcpy(pmo.ResolvedQName, "RESOLVED.Q", 10);
  std::memset(pmo.ResolvedQMgrName, ' ', 48);
  KXGMO gmo;
  kx_init_gmo(&gmo);
  gmo.Options = 8288;
  gmo.WaitInterval = -1;
  std::memcpy(gmo.ResolvedQName, "G", 1);
  KXGMO gmo_back = gmo;
  gmo.Signal1 = 11;  // the signals are not carried by the stem
  gmo.Signal2 = 12;
  const std::string after = "back = TMAKE(kind, 'OUT.')\n";
  struct {
    const char* kind;
    std::string out;
    std::string back;
  } cases[] = {{"MD", bytes_of(md), bytes_of(md)},
               {"PMO", bytes_of(pmo), bytes_of(pmo)},
               {"GMO", bytes_of(gmo), bytes_of(gmo_back)}};
  for (const auto& c : cases) {
    ScriptRun run = run_records(std::string("kind = '") + c.kind + "'\ncall TLAY kind, 'OUT.', " +
                                hex_literal(c.out) + "\n" + after);
    EXPECT_EQ(run.var("BACK"), c.back) << c.kind;
  }
}

// A script that holds values in variables named like the suffixes (MSGID,
// MSG) reaches the converters' variables through them, in both directions:
// the package's md.MSGID is the script's md.MSGID.  A tail of more than 256
// bytes that are not all characters of symbols cannot be reached at all: the
// converters leave it alone, and every other variable of the stem as it was.
struct TailCase {
  const char* value;  // a REXX expression for MSGID and MSG
  bool reached;
};

const TailCase kTails[] = {
    {"copies('A', 300)", true},     {"copies('z', 3000)", true},
    {"copies('a_b._', 60)", true},  // periods: OUT.a_b._a_b._...
    {"copies('a b. ', 51)", true},  // 255 bytes (256 for MSG) with blanks and periods
    {"copies('a b. ', 52)", false}, {"copies('ab ', 100)", false},
};

class LongTails : public ::testing::TestWithParam<TailCase> {};

TEST_P(LongTails, ScriptAndConvertersNameTheSameVariables) {
  const TailCase& c = GetParam();
  ScriptRun run = run_records(std::string("msgid = ") + c.value + "; msg = 'm' || msgid\n" +
                              "out.other = 'kept'\n"
                              "call TLAY 'MD', 'OUT.', " +
                              hex_literal(bytes_of(sample_md())) +
                              "\n"
                              "seen_id = out.msgid; seen_type = out.msg\n"
                              "out.msg = 8\n"
                              "back = TMAKE('MD', 'OUT.')\n"
                              "drop msgid msg; seen_suffix = out.msgid\n");
  ASSERT_EQ(run.start_rc, 0);
  KXMD back;
  ASSERT_EQ(run.var("BACK").size(), sizeof back);
  std::memcpy(&back, run.var("BACK").data(), sizeof back);
  if (c.reached) {
    EXPECT_EQ(run.var("SEEN_ID"), field(sample_md().MsgId));
    EXPECT_EQ(run.var("SEEN_TYPE"), "2");
    EXPECT_EQ(back.MsgType, 8);  // read through the value of MSG
  } else {
    EXPECT_EQ(run.var("SEEN_ID").rfind("OUT.", 0), 0u);  // unset: its own name
    EXPECT_EQ(back.MsgType, KXMT_DATAGRAM);              // the initial value
  }
  EXPECT_EQ(run.var("SEEN_SUFFIX"), "OUT.MSGID");  // OUT.MSGID itself was never set
  EXPECT_EQ(run.var("OUT.OTHER"), "kept");
  EXPECT_EQ(run.var("OUT.PRI"), "9");
}

INSTANTIATE_TEST_SUITE_P(StemWriting, LongTails, ::testing::ValuesIn(kTails),
                         [](const auto& param) { return "case" + std::to_string(param.index); });

TEST(StemWriting, StemNamesLongerThanTheNameBuffer) {
  KXGMO gmo;
  kx_init_gmo(&gmo);
  gmo.WaitInterval = 250;
  ScriptRun run = run_records("stem = copies('S', 700) || '.'\ncall TLAY 'GMO', stem, " +
                              hex_literal(bytes_of(gmo)) +
                              "\nwait = value(stem || 'WAIT')\nlist = value(stem || 'ZLIST')\n");
  EXPECT_EQ(run.var("WAIT"), "250");
  EXPECT_EQ(run.var("LIST"), "OPT RQN WAIT");
}

TEST(StemWriting, StemNamesWithALongTailOfTheirOwn) {
  // The stem's own tail is written out in the name: 2000 bytes of it.
  KXGMO gmo;
  kx_init_gmo(&gmo);
  gmo.WaitInterval = 250;
  ScriptRun run = run_records("stem = 'OUT.' || copies('T', 2000) || '.'\ncall TLAY 'GMO', stem, " +
                              hex_literal(bytes_of(gmo)) +
                              "\nseen = value(stem || 'WAIT')\nback = TMAKE('GMO', stem)\n");
  ASSERT_EQ(run.start_rc, 0);
  EXPECT_EQ(run.var("SEEN"), "250");
  EXPECT_EQ(run.var("BACK"), bytes_of(gmo));
}

}  // namespace
}  // namespace zolka_test
