// ZOLKAHXT: dead-letter and transmission-queue headers laid out in a stem,
// with the data after the header passed on in tails 0 and 1.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/decoders/message_bytes.h"
#include "tests/harness/rexx_host.h"

namespace zolka_test {
namespace {

// Feeds dead-letter and transmission-queue headers to ZOLKAHXT through a Rexx script and checks
// the variables, the data passed on and the trace. DeadLetter and transmission_header make the
// bytes, data_stem puts them into IN.0 and IN.1, and hxt runs the call and returns the finished
// run. IN.0 may claim more or less than IN.1 holds, and many cases turn on which of the two limits
// the header. Tests that change the call, the stem name or the trace setting write their script
// out instead of using hxt.
ScriptRun hxt(const std::string& setup, bool capture = false) {
  return run_with_package(setup + "r = ZOLKAHXT('IN.', 'OUT.')\n", capture);
}

// The embedded descriptor of a transmission-queue header (324 bytes).
std::string descriptor() {
  // Fields are appended with no offsets, so a changed width shifts everything after it. The sum
  // must stay 324: with the 104 bytes in front of it, it makes the 428 that the length checks and
  // the trace test expect.
  Bytes md;
  md.raw("MD  ").le32(1).le32(0).le32(8).le32(-1).le32(0).le32(546).le32(1208);
  md.field("KXSTR", 8).le32(4).le32(1);
  // The NUL inside the 24-byte identifier shows that it is copied by length; the explicit 13 keeps
  // the literal from ending there.
  md.raw(std::string("MSGID-\0-BYTES", 13)).raw(std::string(11, '\x7f'));  // 24 bytes
  md.raw(std::string(24, '\0'));                                           // correlation id
  md.le32(0).field("REPLY.Q", 48).field("REPLY.QM", 48).field("user", 12);
  md.raw(std::string(32, '\0')).field("", 32).le32(6).field("sender", 28);
  md.field("20260102", 8).field("13450000", 8).field("", 4);
  return md.str();
}

// The fixed part is 4 + 4 + 48 + 48 = 104 bytes plus the descriptor, so data starts at offset 428.
std::string transmission_header(const std::string& data) {
  Bytes b;
  b.raw("XQH ").le32(1).field("FINAL.Q", 48).field("FINAL.QM", 48).raw(descriptor()).raw(data);
  return b.str();
}

// An empty call stands for the normal two-argument one, so just the rows about arguments need to
// spell theirs out.
struct FailureCase {
  const char* name;
  std::string setup;
  std::string call;
  std::string expected;
};

TEST(HeaderExtraction, FailuresInCheckingOrderWriteNothing) {
  // Both headers have their least valid size, 172 and 428 bytes, so claiming one byte less is
  // enough to fail. Claims of 171 and 427 over complete bytes, and full claims over 100 and 300
  // bytes, show that the smaller number decides and is the one reported.
  const std::string dlh = DeadLetter{}.bytes();
  const std::string xqh = transmission_header("");
  const std::vector<FailureCase> cases = {
      {"one argument", data_stem(dlh), "ZOLKAHXT('IN.')", "-1 0 0 ZOLKAHXT Bad number of parms"},
      {"three arguments", data_stem(dlh), "ZOLKAHXT('IN.', 'OUT.', 'X')",
       "-1 0 0 ZOLKAHXT Bad number of parms"},
      {"input omitted", data_stem(dlh), "ZOLKAHXT(, 'OUT.')",
       "-2 0 0 ZOLKAHXT Null input stem var"},
      {"input empty", data_stem(dlh), "ZOLKAHXT('', 'OUT.')",
       "-3 0 0 ZOLKAHXT Zero input stem var"},
      {"output omitted", data_stem(dlh), "CALLC('ZOLKAHXT', 'IN.', '<omit>')",
       "-4 0 0 ZOLKAHXT Null output stem var"},
      {"output empty", data_stem(dlh), "ZOLKAHXT('IN.', '')",
       "-5 0 0 ZOLKAHXT Zero output stem var"},
      {"length unset", "IN.1 = " + hex_literal(dlh) + "\n", "", "-6 0 0 ZOLKAHXT No input data"},
      {"length not numeric", data_stem_claiming(dlh, "abc"), "", "-6 0 0 ZOLKAHXT No input data"},
      {"bytes empty", "IN.0 = 172\nIN.1 = ''\n", "", "-7 0 0 ZOLKAHXT Zero input data"},
      {"length 3", data_stem(dlh, 3), "", "-8 0 0 ZOLKAHXT Cannot locate Header"},
      {"length negative", data_stem_claiming(dlh, "-5"), "",
       "-8 0 0 ZOLKAHXT Cannot locate Header"},
      {"three bytes", "IN.0 = 172\nIN.1 = 'DLH'\n", "", "-9 0 0 ZOLKAHXT Cannot find Header"},
      {"lower case", data_stem("dlh " + dlh.substr(4)), "", "-10 0 0 ZOLKAHXT Unknown Header"},
      {"NUL in identifier", data_stem(std::string("DLH\0", 4) + dlh.substr(4)), "",
       "-10 0 0 ZOLKAHXT Unknown Header"},
      {"DLH claimed 171", data_stem(dlh, 171), "",
       "-11 0 0 ZOLKAHXT Too short for a DLH (171 bytes!) "},
      {"DLH bytes run short", data_stem(dlh.substr(0, 100), 172), "",
       "-11 0 0 ZOLKAHXT Too short for a DLH (100 bytes!) "},
      {"XQH claimed 427", data_stem(xqh, 427), "",
       "-12 0 0 ZOLKAHXT Too short for a XQH (427 bytes!) "},
      {"XQH bytes run short", data_stem(xqh.substr(0, 300), 428), "",
       "-12 0 0 ZOLKAHXT Too short for a XQH (300 bytes!) "},
  };
  for (const FailureCase& c : cases) {
    const std::string call = c.call.empty() ? "ZOLKAHXT('IN.', 'OUT.')" : c.call;
    ScriptRun run = run_with_package(c.setup + "r = " + call + "\n");
    EXPECT_EQ(run.var("R"), c.expected) << c.name;
    EXPECT_EQ(run.var("ZOLKA.LASTMSG"), c.expected) << c.name;
    EXPECT_EQ(count_variables(run, "OUT."), 0u) << c.name;
  }
}

// With GV and HXT tracing both on, just the entry and exit lines may appear: the argument count is
// settled before anything else that would be traced.
TEST(HeaderExtraction, WrongArgumentCountReadsNoVariable) {
  ScriptRun run = run_with_package(
      data_stem(DeadLetter{}.bytes()) + "ZOLKATRACE = 'GV HXT'\nr = ZOLKAHXT('IN.')\n", true);
  EXPECT_EQ(run.var("R"), "-1 0 0 ZOLKAHXT Bad number of parms");
  const std::vector<std::string> expected = {"Entering ZOLKAhxt ", "Leaving ZOLKAhxt "};
  EXPECT_EQ(run.lines(), expected);
}

// The smallest accepted header: the data is empty, but OUT.0 and OUT.1 are still set. Numbers are
// unsigned, so a reason of -1 reads 4294967295.
TEST(HeaderExtraction, DeadLetterOfExactly172BytesHasEmptyData) {
  DeadLetter dlh;
  dlh.reason = -1;
  dlh.appl_name = std::string("put\0ter", 7);
  ScriptRun run = hxt(data_stem(dlh.bytes()));
  ASSERT_EQ(run.var("R"), "0 0 0 ZOLKAHXT OK");
  EXPECT_EQ(run.var("ZOLKA.LASTRC"), "0");
  EXPECT_EQ(run.var("OUT.0"), "0");
  EXPECT_EQ(run.var("OUT.1"), "");
  EXPECT_EQ(run.var("OUT.REA"), "4294967295");
  // Names keep the blanks of their 48-byte field, here 8 + 40. A script has to strip them before
  // comparing.
  EXPECT_EQ(run.var("OUT.DQN"), std::string("TARGET.Q") + std::string(40, ' '));
  EXPECT_EQ(run.var("OUT.DQM"), std::string("REMOTE.QM") + std::string(39, ' '));
  EXPECT_EQ(run.var("OUT.ENC"), "546");
  EXPECT_EQ(run.var("OUT.CCSI"), "1208");
  EXPECT_EQ(run.var("OUT.FORM"), "KXSTR   ");
  EXPECT_EQ(run.var("OUT.PAT"), "6");
  EXPECT_EQ(run.var("OUT.PAN"), "put");  // cut at the NUL
  EXPECT_EQ(run.var("OUT.PD"), "20260102");
  EXPECT_EQ(run.var("OUT.PT"), "13450000");
  EXPECT_EQ(run.var("OUT.TYPE"), "DLH");
  EXPECT_EQ(run.var("OUT.NAME"), "DLH");
  EXPECT_EQ(run.var("OUT.ZLIST"), "0 1 CCSI DQM DQN ENC FORM NAME PAN PAT PD PT REA TYPE");
  // The fourteen names in ZLIST plus ZLIST itself, so no variable is set without being listed.
  EXPECT_EQ(count_variables(run, "OUT."), 15u);
}

// The data length is the smaller of claim and real size, less 172. A claim of 180 over 194 bytes,
// or 1000 over 180, both leave 8. Those 8 bytes include the NUL at position 4, so the data is cut
// by length and not at the NUL.
TEST(HeaderExtraction, DataAfterTheHeaderFollowsTheUsableLength) {
  DeadLetter dlh;
  dlh.data = std::string("body\0with NUL and more", 22);
  struct Case {
    long claimed;
    size_t real;
    std::string data;
  } cases[] = {
      {194, 194, dlh.data},                // as claimed
      {180, 194, dlh.data.substr(0, 8)},   // claimed less: only what is claimed
      {1000, 180, dlh.data.substr(0, 8)},  // bytes run short: only what is there
  };
  for (const Case& c : cases) {
    ScriptRun run = hxt(data_stem(dlh.bytes().substr(0, c.real), c.claimed));
    ASSERT_EQ(run.var("R"), "0 0 0 ZOLKAHXT OK") << c.claimed;
    EXPECT_EQ(run.var("OUT.0"), std::to_string(c.data.size())) << c.claimed;
    EXPECT_EQ(run.var("OUT.1"), c.data) << c.claimed;
  }
}

// The embedded descriptor writes into the same stem as the header around it. TYPE and NAME must
// still say XQH afterwards, and the data after offset 428 lands in OUT.1.
TEST(HeaderExtraction, TransmissionHeaderWritesTheEmbeddedDescriptor) {
  ScriptRun run = hxt(data_stem(transmission_header("payload")));
  ASSERT_EQ(run.var("R"), "0 0 0 ZOLKAHXT OK");
  EXPECT_EQ(run.var("OUT.0"), "7");
  EXPECT_EQ(run.var("OUT.1"), "payload");
  EXPECT_EQ(run.var("OUT.RQN"), std::string("FINAL.Q") + std::string(41, ' '));
  EXPECT_EQ(run.var("OUT.RQM"), std::string("FINAL.QM") + std::string(40, ' '));
  EXPECT_EQ(run.var("OUT.TYPE"), "XQH");
  EXPECT_EQ(run.var("OUT.NAME"), "XQH");
  // The descriptor of the message as it was put.
  EXPECT_EQ(run.var("OUT.MSG"), "8");
  EXPECT_EQ(run.var("OUT.EXP"), "4294967295");
  EXPECT_EQ(run.var("OUT.PRI"), "4");
  EXPECT_EQ(run.var("OUT.PER"), "1");
  EXPECT_EQ(run.var("OUT.FORM"), "KXSTR   ");
  EXPECT_EQ(run.var("OUT.MSGID"), std::string("MSGID-\0-BYTES", 13) + std::string(11, '\x7f'));
  EXPECT_EQ(run.var("OUT.RTOQ"), std::string("REPLY.Q") + std::string(41, ' '));
  EXPECT_EQ(run.var("OUT.PAN"), std::string("sender") + std::string(22, ' '));
  // Set last, replacing the descriptor's own list.
  EXPECT_EQ(run.var("OUT.ZLIST"),
            "0 1 AID AOD AT BC CID CCSI ENC EXP FBK FORM MSG MSGID NAME PAN PAT PD PER PRI PT "
            "REP RQM RQN RTOQ RTOQM TYPE UID");
}

// The variable names exceed 700 characters here, so building them must not depend on a short stem.
TEST(HeaderExtraction, OutputStemNameOfAnyLength) {
  const std::string stem = std::string(700, 'S') + ".";
  ScriptRun run =
      run_with_package(data_stem(DeadLetter{}.bytes()) + "r = ZOLKAHXT('IN.', '" + stem + "')\n");
  ASSERT_EQ(run.var("R"), "0 0 0 ZOLKAHXT OK");
  EXPECT_EQ(run.var(stem + "TYPE"), "DLH");
  EXPECT_EQ(run.var(stem + "0"), "0");
}

// Covers the fixed text and the order of the lines, with OUT.REA first among the variables and
// OUT.ZLIST last.
TEST(HeaderExtraction, TraceLinesOfADeadLetterHeader) {
  DeadLetter dlh;
  dlh.data = "tail";
  ScriptRun run = run_with_package(
      data_stem(dlh.bytes()) + "ZOLKATRACE = 'HXT'\nr = ZOLKAHXT('IN.', 'OUT.')\n", true);
  ASSERT_EQ(run.var("R"), "0 0 0 ZOLKAHXT OK");
  const std::vector<std::string> lines = run.lines();
  // Must come before the indexing below, which reads up to lines[18].
  ASSERT_EQ(lines.size(), 19u) << run.output;
  EXPECT_EQ(lines[0], "Entering ZOLKAhxt ");
  EXPECT_EQ(lines[1], "Unravelling a DLH");
  EXPECT_EQ(lines[2], " Msg  length 176 DLH  length 172 Data length 4 ");
  // Three addresses: the message, the header (the same) and the data after it.
  std::istringstream data_area(lines[3]);
  // Addresses change from run to run, so the line is split at blanks and checked by how its
  // addresses relate, not by their values.
  std::string data, area, message, start, of, name, header, start2, of2, what, after, shown;
  data_area >> data >> area >> message >> start >> of >> name >> header >> start2 >> of2 >> what >>
      after >> shown;
  EXPECT_EQ(data + area + start + of + name + start2 + of2 + what, "DataareaStartofDLHStartofdata")
      << lines[3];
  EXPECT_EQ(message.substr(0, 2), "0x") << lines[3];
  EXPECT_EQ(header, message) << lines[3];
  // stoull with base 16 accepts the 0x prefix. The data begins 172 bytes, one whole header, after
  // the message.
  EXPECT_EQ(std::stoull(after, nullptr, 16), std::stoull(message, nullptr, 16) + 172) << lines[3];
  EXPECT_EQ(lines[3].substr(lines[3].size() - 8), " <tail> ");
  EXPECT_EQ(lines[4], "rc 1 OUT.REA ->2053<- 4/4");
  EXPECT_EQ(lines[5], "rc 1 OUT.DQM ->REMOTE.QM" + std::string(39, ' ') + "<- 48/48");
  EXPECT_EQ(lines[14], "rc 1 OUT.TYPE ->DLH<- 3/3");
  EXPECT_EQ(lines[16],
            "rc 1 OUT.ZLIST ->0 1 CCSI DQM DQN ENC FORM NAME PAN PAT PD PT REA TYPE<- 53/53");
  EXPECT_EQ(lines[17], "Unravelled the DLH");
  EXPECT_EQ(lines[18], "Leaving ZOLKAhxt ");
}

TEST(HeaderExtraction, TraceLinesOfATransmissionHeader) {
  ScriptRun run = run_with_package(
      data_stem(transmission_header("")) + "ZOLKATRACE = 'HXT'\nr = ZOLKAHXT('IN.', 'OUT.')\n",
      true);
  ASSERT_EQ(run.var("R"), "0 0 0 ZOLKAHXT OK");
  const std::vector<std::string> lines = run.lines();
  ASSERT_EQ(lines.size(), 13u) << run.output;
  EXPECT_EQ(lines[1], "Unravelling a XQH");
  EXPECT_EQ(lines[2], " Msg  length 428 XQH  length 428 Data length 0 ");
  EXPECT_EQ(lines[4], "rc 1 OUT.RQM ->FINAL.QM" + std::string(40, ' ') + "<- 48/48");
  EXPECT_EQ(lines[8], "Generating the XQH.MD");
  EXPECT_EQ(lines[9], "End of XQH.MD generation");
  // The code is 0 where a variable already existed and 1 where it is new, so this also shows that
  // the descriptor had set a ZLIST of its own first.
  EXPECT_EQ(lines[10].substr(0, 17), "rc 0 OUT.ZLIST ->");  // replaces the descriptor's list
  EXPECT_EQ(lines[11], "Unravelled the XQH");
}

}  // namespace
}  // namespace zolka_test
