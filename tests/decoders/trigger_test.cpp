// ZOLKATM: trigger messages (from a data stem) and trigger data strings
// (the argument a triggered script starts with) laid out in a stem, and the
// trigger data string PL built for a message.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "tests/decoders/message_bytes.h"
#include "tests/harness/rexx_host.h"
#include "tests/harness/scratch_queue_manager.h"

namespace zolka_test {
namespace {

// Runs ZOLKATM in the interpreter and checks its result line, the OUT. variables it sets and, with
// capture on, its trace lines. This helper passes the name of the stem that setup has filled, and
// trigger_data passes the data string itself, which selects the other mode of the function. The
// tests go from failing calls through decoded fields and the PL string to exact trace output.
// Offsets and widths in them follow the field order of TriggerMessage::bytes and
// TriggerData::bytes, so a change of layout there has to be followed here.
ScriptRun trigger_message(const std::string& setup, bool capture = false) {
  return run_with_package(setup + "r = ZOLKATM('IN.', 'OUT.')\n", capture);
}

// The data travels as a hexadecimal literal in the variable d, and the call names d without
// quotes, so the function receives the 732 characters and not a name.
ScriptRun trigger_data(const std::string& data, bool capture = false) {
  return run_with_package("d = " + hex_literal(data) + "\nr = ZOLKATM(d, 'OUT.')\n", capture);
}

std::string blanks(size_t n) {
  return std::string(n, ' ');
}

// One failing call. setup and call are script text, and expected is the complete result line,
// trailing blank included where the message has one.
struct FailureCase {
  const char* name;
  std::string setup;  // script lines before the call
  // An expression without assignment, as the loop puts "r = " in front of it; a setup that is not
  // empty must therefore end its last line itself.
  std::string call;
  std::string expected;
};

TEST(TriggerDecoding, FailuresInCheckingOrderWriteNothing) {
  const std::string tm = TriggerMessage{}.bytes();
  const std::string tmc = TriggerData{}.bytes();
  // Integer version 1 is a known version, so this input passes the version check and fails on the
  // pairing of identifier and version, with -14.
  TriggerMessage tmc_in_stem;  // "TMC " with an integer version of 1
  tmc_in_stem.identifier = "TMC ";
  // The reverse pairing: the version "   2" of a data string under the identifier of a message,
  // which gives -16 in the second mode.
  TriggerData tm_string;
  tm_string.identifier = "TM  ";
  // "   1" keeps the width of four, so the string is still 732 characters long and its version is
  // what the check objects to.
  TriggerData wrong_version;
  wrong_version.version = "   1";
  const std::string stem_call = "ZOLKATM('IN.', 'OUT.')";
  const std::string data_call = "ZOLKATM(D, 'OUT.')";
  // Two lengths are in play in the stem rows: the one claimed in IN.0 and the one IN.1 really has.
  // The smaller is reported: 683 claimed for 684 bytes gives 683, and 600 bytes claimed as 684
  // give 600. A data string in the stem fails on its version because "   2" read as a
  // little-endian integer is 840966176, not 1.
  const std::vector<FailureCase> cases = {
      {"no arguments", "", "ZOLKATM()", "-1 0 0 ZOLKATM Bad number of parms"},
      {"input omitted", "", "ZOLKATM(, 'OUT.')", "-2 0 0 ZOLKATM Null input stem var"},
      {"input empty", "", "ZOLKATM('', 'OUT.')", "-3 0 0 ZOLKATM Zero input stem var"},
      {"output omitted", "", "CALLC('ZOLKATM', 'IN.', '<omit>')",
       "-4 0 0 ZOLKATM Null output stem var"},
      {"output empty", "", "ZOLKATM('IN.', '')", "-5 0 0 ZOLKATM Zero output stem var"},
      // Mode 1: a stem name.
      {"length unset", "IN.1 = " + hex_literal(tm) + "\n", stem_call,
       "-6 0 0 ZOLKATM No input data"},
      {"bytes empty", "IN.0 = 684\nIN.1 = ''\n", stem_call, "-7 0 0 ZOLKATM Zero input data"},
      {"length negative", data_stem_claiming(tm, "-684"), stem_call,
       "-8 0 0 ZOLKATM Cannot locate Header"},
      {"three bytes", "IN.0 = 684\nIN.1 = 'TM '\n", stem_call, "-9 0 0 ZOLKATM Cannot find Header"},
      {"unknown identifier", data_stem("XM  " + tm.substr(4)), stem_call,
       "-12 0 0 ZOLKATM Unknown Header"},
      {"version 2", data_stem(tm.substr(0, 4) + Bytes().le32(2).str() + tm.substr(8)), stem_call,
       "-13 0 0 ZOLKATM Unknown Version"},
      {"a trigger data record in the stem", data_stem(tmc), stem_call,
       "-13 0 0 ZOLKATM Unknown Version"},
      {"too short to hold the version", data_stem(tm.substr(0, 6)), stem_call,
       "-13 0 0 ZOLKATM Unknown Version"},
      {"TMC with integer version 1", data_stem(tmc_in_stem.bytes()), stem_call,
       "-14 0 0 ZOLKATM Header mismatch (1<>1) "},
      {"claimed 683", data_stem(tm, 683), stem_call,
       "-18 0 0 ZOLKATM Too short for a TM (683 bytes!) "},
      {"bytes run short", data_stem(tm.substr(0, 600), 684), stem_call,
       "-18 0 0 ZOLKATM Too short for a TM (600 bytes!) "},
      // Mode 2: the trigger data string itself.
      {"three characters", "D = 'TMC'\n", data_call, "-11 0 0 ZOLKATM Cannot find Header"},
      {"string of another kind", "D = 'hello world'\n", data_call,
       "-12 0 0 ZOLKATM Unknown Header"},
      {"version 1", "D = " + hex_literal(wrong_version.bytes()) + "\n", data_call,
       "-13 0 0 ZOLKATM Unknown Version"},
      {"no version", "D = 'TMC '\n", data_call, "-13 0 0 ZOLKATM Unknown Version"},
      {"TM  with version 2", "D = " + hex_literal(tm_string.bytes()) + "\n", data_call,
       "-16 0 0 ZOLKATM Header mismatch (2<>C) "},
      {"TM  with an integer version", "D = " + hex_literal(tm) + "\n", data_call,
       "-13 0 0 ZOLKATM Unknown Version"},
      {"731 characters", "D = " + hex_literal(tmc.substr(0, 731)) + "\n", data_call,
       "-19 0 0 ZOLKATM Too short for a TMC (731 bytes!) "},
  };
  for (const FailureCase& c : cases) {
    ScriptRun run = run_with_package(c.setup + "r = " + c.call + "\n");
    EXPECT_EQ(run.var("R"), c.expected) << c.name;
    EXPECT_EQ(run.var("ZOLKA.LASTMSG"), c.expected) << c.name;
    // Not even ZLIST may be set after a failure. This differs from a success with blank fields,
    // which sets ZLIST to an empty string.
    EXPECT_EQ(count_variables(run, "OUT."), 0u) << c.name;
  }
}

TEST(TriggerDecoding, MessageOfExactly684BytesWithBlankFields) {
  TriggerMessage tm;  // process name, environment and user data blank
  tm.appl_type = -2;
  ScriptRun run = trigger_message(data_stem(tm.bytes()));
  ASSERT_EQ(run.var("R"), "0 0 0 ZOLKATM OK");
  EXPECT_EQ(run.var("OUT.QN"), "APP.Q" + blanks(43));
  EXPECT_EQ(run.var("OUT.TD"), "TDATA" + blanks(59));
  // The type is shown as an unsigned number: -2 becomes 4294967296 - 2.
  EXPECT_EQ(run.var("OUT.AT"), "4294967294");
  EXPECT_EQ(run.var("OUT.AID"), "/usr/bin/app" + blanks(244));
  // ZLIST names the fields that were set, in message order, each followed by a blank. The three
  // blank fields are neither listed nor set.
  EXPECT_EQ(run.var("OUT.ZLIST"), "QN TD AT AID ");
  EXPECT_FALSE(run.has("OUT.PN"));
  EXPECT_FALSE(run.has("OUT.ED"));
  EXPECT_FALSE(run.has("OUT.UD"));

  // PL has the layout of TriggerData::bytes: queue at 8, process at 56, trigger data at 104,
  // application type at 168, application id at 172, environment data at 428, user data at 556 and
  // queue manager at 684.
  const std::string pl = run.var("OUT.PL");
  ASSERT_EQ(pl.size(), 732u);
  EXPECT_EQ(pl.substr(0, 8), "TMC    2");
  EXPECT_EQ(pl.substr(8, 48), "APP.Q" + blanks(43));
  EXPECT_EQ(pl.substr(56, 48), blanks(48));
  EXPECT_EQ(pl.substr(104, 64), "TDATA" + blanks(59));
  EXPECT_EQ(pl.substr(168, 4), blanks(4));  // whatever the application type
  EXPECT_EQ(pl.substr(172, 256), "/usr/bin/app" + blanks(244));
  // These 256 blanks span two fields, environment data and user data, of 128 each.
  EXPECT_EQ(pl.substr(428, 256), blanks(256));
  EXPECT_EQ(pl.substr(684), blanks(48));  // this thread has no connection
}

TEST(TriggerDecoding, FieldsWithNulBytes) {
  TriggerMessage tm;
  // The explicit length keeps the leading NUL; built from the literal alone, the string would end
  // there and be empty.
  tm.process = std::string("\0PROC", 5);  // starts with a NUL: blank
  tm.env_data = std::string("ABC\0\0\0", 6);
  tm.user_data = std::string(128, '\0');
  std::string bytes = tm.bytes();
  // env_data starts at 4 + 4 + 48 + 48 + 64 + 4 + 256 = 428. bytes() has padded it with blanks
  // after the six given bytes, so the 125 bytes behind ABC are overwritten to leave no blank in
  // the field.
  bytes.replace(428 + 3, 125, std::string(125, '\0'));  // ABC then NULs to the end
  ScriptRun run = trigger_message(data_stem(bytes));
  ASSERT_EQ(run.var("R"), "0 0 0 ZOLKATM OK");
  EXPECT_FALSE(run.has("OUT.PN"));
  // The value ends at the first NUL, whereas a blank-padded field keeps its full width.
  EXPECT_EQ(run.var("OUT.ED"), "ABC");
  EXPECT_FALSE(run.has("OUT.UD"));
  EXPECT_EQ(run.var("OUT.ZLIST"), "QN TD AT AID ED ");
  // PL carries a written field byte for byte over its full width.
  EXPECT_EQ(run.var("OUT.PL").substr(428, 128), std::string("ABC") + std::string(125, '\0'));
}

TEST(TriggerDecoding, LongerMessageUsesOnlyItsFirst684Bytes) {
  TriggerMessage tm;
  tm.process = "PROC";
  tm.env_data = "ENV";
  tm.user_data = "USER";
  // 11 bytes follow the 684, and IN.0 claims the full 695, so the surplus is part of the input and
  // not cut off by the claim.
  ScriptRun run = trigger_message(data_stem(tm.bytes() + "extra bytes"));
  ASSERT_EQ(run.var("R"), "0 0 0 ZOLKATM OK");
  EXPECT_EQ(run.var("OUT.ZLIST"), "QN PN TD AT AID ED UD ");
  EXPECT_EQ(run.var("OUT.UD"), "USER" + blanks(124));
  EXPECT_EQ(run.var("OUT.PL").size(), 732u);
}

TEST(TriggerDecoding, TriggerDataString) {
  ScriptRun run = trigger_data(TriggerData{}.bytes());
  ASSERT_EQ(run.var("R"), "0 0 0 ZOLKATM OK");
  EXPECT_EQ(run.var("OUT.QN"), "APP.Q" + blanks(43));
  EXPECT_EQ(run.var("OUT.PN"), "APP.P" + blanks(43));
  EXPECT_EQ(run.var("OUT.TD"), "TDATA" + blanks(59));
  EXPECT_EQ(run.var("OUT.AID"), "/usr/bin/app" + blanks(244));
  EXPECT_EQ(run.var("OUT.ED"), "ENV" + blanks(125));
  EXPECT_EQ(run.var("OUT.UD"), "USER" + blanks(124));
  EXPECT_EQ(run.var("OUT.QM"), "TRIG.QM" + blanks(41));
  // QM comes last, and AT is missing although the string carries the application type "   6": this
  // mode sets neither AT nor PL.
  EXPECT_EQ(run.var("OUT.ZLIST"), "QN PN TD AID ED UD QM ");
  EXPECT_FALSE(run.has("OUT.AT"));
  EXPECT_FALSE(run.has("OUT.PL"));
}

TEST(TriggerDecoding, TriggerDataWithEveryFieldBlank) {
  TriggerData tmc;
  // An empty string becomes a field of blanks in bytes(), so the length stays 732. Identifier,
  // version and application type keep their defaults.
  tmc.queue = tmc.process = tmc.trigger_data = tmc.appl_id = tmc.env_data = tmc.user_data =
      tmc.queue_manager = "";
  ScriptRun run = trigger_data(tmc.bytes());
  ASSERT_EQ(run.var("R"), "0 0 0 ZOLKATM OK");
  EXPECT_EQ(run.var("OUT.ZLIST"), "");
  // The one variable is ZLIST itself, set to an empty string.
  EXPECT_EQ(count_variables(run, "OUT."), 1u);
}

TEST(TriggerDecoding, DataEndingInAPeriodIsTakenAsAStemName) {
  TriggerData tmc;
  std::string data = tmc.bytes();
  // Replaces the last blank of the queue manager field, so length, identifier and version stay
  // good. The final period alone selects the stem mode, and as no such stem has been filled, the
  // answer is that of an unset length.
  data.back() = '.';
  ScriptRun run = trigger_data(data);
  EXPECT_EQ(run.var("R"), "-6 0 0 ZOLKATM No input data");
}

TEST(TriggerDecoding, PlOfAMessageDecodesAsTriggerData) {
  TriggerMessage tm;
  tm.process = "PROC";
  // The second call is given M.PL, the string the first one built, and decodes it into a stem of
  // its own so that the two sets of fields can be compared.
  ScriptRun run = run_with_package(data_stem(tm.bytes()) +
                                   "r = ZOLKATM('IN.', 'M.')\ns = ZOLKATM(M.PL, 'D.')\n");
  ASSERT_EQ(run.var("R"), "0 0 0 ZOLKATM OK");
  ASSERT_EQ(run.var("S"), "0 0 0 ZOLKATM OK");
  // AT drops out because the data string mode does not set it, ED and UD because they were blank,
  // and QM because the script has no connection and PL is blank there.
  EXPECT_EQ(run.var("D.ZLIST"), "QN PN TD AID ");
  EXPECT_EQ(run.var("D.PN"), run.var("M.PN"));
  EXPECT_EQ(run.var("D.AID"), run.var("M.AID"));
}

TEST(TriggerDecoding, PlCarriesTheQueueManagerOfAConnectedThread) {
  ScratchQueueManager qm("TRIG.QM");
  // ZOLKATRACE is set after the connect and emptied before the disconnect, so the trace is
  // switched on around the ZOLKATM call alone.
  ScriptRun run =
      run_with_package("c = ZOLKACONN('TRIG.QM')\n" + data_stem(TriggerMessage{}.bytes()) +
                           "ZOLKATRACE = 'TM'\nr = ZOLKATM('IN.', 'OUT.')\n"
                           "ZOLKATRACE = ''\nd = ZOLKADISC()\n",
                       true);
  // rfind with position 0 tests for a prefix, so any text after the function name is accepted.
  ASSERT_EQ(run.var("C").rfind("0 0 0 ZOLKACONN", 0), 0u) << run.var("C");
  ASSERT_EQ(run.var("R"), "0 0 0 ZOLKATM OK");
  EXPECT_EQ(run.var("OUT.PL").substr(684), "TRIG.QM" + blanks(41));
  EXPECT_EQ(run.var("D"), "0 0 0 ZOLKADISC OK");
  const std::vector<std::string> lines = run.lines();
  const auto found = std::find(lines.begin(), lines.end(), "Finding the QM ");
  // The line found and the two after it are needed below. If the line is absent, find gives end(),
  // the distance is 0 and the test stops before it reads past the vector.
  ASSERT_GE(std::distance(found, lines.end()), 3) << run.output;
  EXPECT_EQ(found[1], "Found QM in Object 1");
  EXPECT_EQ(found[2], "QM name is /TRIG.QM" + blanks(41) + "/ ");
}

TEST(TriggerDecoding, TraceLinesOfATriggerMessage) {
  TriggerMessage tm;
  // The trace is switched on in the setup text, after the stem is filled and before the call that
  // trigger_message appends.
  ScriptRun run = trigger_message(data_stem(tm.bytes()) + "ZOLKATRACE = 'TM'\n", true);
  ASSERT_EQ(run.var("R"), "0 0 0 ZOLKATM OK");
  const std::vector<std::string> lines = run.lines();
  const std::vector<std::string> expected_start = {
      "Entering ZOLKAtm ",
      "Processing a Trigger Message",
      "Obtained the Trigger Message. Length 684/684",
  };
  ASSERT_GT(lines.size(), 30u) << run.output;
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 3), expected_start);
  // Line 3 shows the raw message; it holds binary bytes.
  const std::vector<std::string> expected_rest = {
      "Action 1 Header /TM  / Versionc // Version /1/ ",
      "Unravelling a TM message",
      "Finding the QM ",
      "Now starting the unpacking ",
      "Looking at QN  ",
      "Data /APP.Q" + blanks(43) + "/",
      "rc 1 OUT.QN ->APP.Q" + blanks(43) + "<- 48/48",
      "Looking at PN  ",
      "Data /" + blanks(48) + "/",
      "Looking at TD  ",
      "Data /TDATA" + blanks(59) + "/",
      "rc 1 OUT.TD ->TDATA" + blanks(59) + "<- 64/64",
      "Looking at AT  ",
      std::string("Data /\x06\0\0\0/", 11),
      "rc 1 OUT.AT ->6<- 1/1",
      "Looking at AID ",
      "Data //usr/bin/app" + blanks(244) + "/",
      "rc 1 OUT.AID ->/usr/bin/app" + blanks(244) + "<- 256/256",
      "Looking at ED  ",
      "Data /" + blanks(128) + "/",
      "Looking at UD  ",
      "Data /" + blanks(128) + "/",
      "Looking at ZLIST ",
      "rc 1 OUT.ZLIST ->QN TD AT AID <- 13/13",
      "Setting the PL ",
      "rc 1 OUT.PL ->TMC    2APP.Q" + blanks(43) + blanks(48) + "TDATA" + blanks(59) + blanks(4) +
          "/usr/bin/app" + blanks(244) + blanks(256) + blanks(48) + "<- 732/732",
      "Unravelled the TM",
      "Leaving ZOLKAtm ",
  };
  // The raw message line may contain line ends of its own; match from the end.
  ASSERT_GE(lines.size(), expected_rest.size() + 4);
  // The size check above keeps this range inside the vector and leaves room for the three opening
  // lines and at least one line of raw message.
  EXPECT_EQ(std::vector<std::string>(lines.end() - expected_rest.size(), lines.end()),
            expected_rest);
}

TEST(TriggerDecoding, TraceLinesOfTriggerData) {
  TriggerData tmc;
  // With these five fields blank, QN and QM are the fields left to be set, which fixes the number
  // of trace lines.
  tmc.process = tmc.env_data = tmc.user_data = tmc.trigger_data = tmc.appl_id = "";
  // Calls run_with_package directly because trigger_data has no place for a line that sets
  // ZOLKATRACE.
  ScriptRun run = run_with_package(
      "ZOLKATRACE = 'TM'\nd = " + hex_literal(tmc.bytes()) + "\nr = ZOLKATM(d, 'OUT.')\n", true);
  ASSERT_EQ(run.var("R"), "0 0 0 ZOLKATM OK");
  const std::vector<std::string> lines = run.lines();
  // Six opening lines, three each for QN and QM, two for each of the five blank fields, two for
  // ZLIST and two at the end: 6 + 6 + 10 + 2 + 2 = 26. The fixed indices below rest on this count.
  // The data is plain text without line ends, so its raw line stays one line, unlike that of a
  // trigger message.
  ASSERT_EQ(lines.size(), 26u) << run.output;
  EXPECT_EQ(lines[1], "Processing Trigger Data");
  EXPECT_EQ(lines[2], "Obtained the Trigger Data. Length 732");
  EXPECT_EQ(lines[3], "Data /" + tmc.bytes() + "/");
  EXPECT_EQ(lines[4], "Action 2 Header /TMC / Versionc /   2/ Version /0/ ");
  EXPECT_EQ(lines[5], "Unravelling Trigger Data");
  EXPECT_EQ(lines[6], "Doing QN  ");
  EXPECT_EQ(lines[8], "rc 1 OUT.QN ->APP.Q" + blanks(43) + "<- 48/48");
  EXPECT_EQ(lines[19], "Doing QM  ");
  EXPECT_EQ(lines[21], "rc 1 OUT.QM ->TRIG.QM" + blanks(41) + "<- 48/48");
  EXPECT_EQ(lines[22], "Doing ZLIST ");
  EXPECT_EQ(lines[23], "rc 1 OUT.ZLIST ->QN QM <- 6/6");
  EXPECT_EQ(lines[24], "Unravelled the Trigger Data");
  EXPECT_EQ(lines[25], "Leaving ZOLKAtm ");
}

}  // namespace
}  // namespace zolka_test
