// ZOLKAEVENT and geteventname: event messages laid out in a stem, one
// variable (or list of variables) per parameter record under its short name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/decoders/message_bytes.h"
#include "tests/harness/rexx_host.h"

namespace zolka_test {
namespace {

// Builds event messages byte by byte, has a short Rexx script decode each one with ZOLKAEVENT, and
// checks the return string and the variables left in the output stem. A message goes from the
// EventMessage builder through data_stem, which turns it into assignments to IN.0 (the claimed
// length) and IN.1 (the bytes), and then into run_with_package, whose ScriptRun gives back
// variables and captured output. The failure tests walk tables of scripts and demand an empty OUT.
// stem; the others pin down names, value formats, lists and trace lines. Tests share no state:
// each builds its own messages and runs.
constexpr int32_t kQueueManagerEvent = 44;
constexpr int32_t kPerformanceEvent = 45;
constexpr int32_t kChannelEvent = 46;
constexpr int32_t kQueueFull = 2053;

// Fits messages whose claimed length matches their bytes. Tests that need a false claim, another
// stem name or a trace setting put their script together themselves.
ScriptRun event(const std::string& message, bool capture = false) {
  return run_with_package(data_stem(message) + "r = ZOLKAEVENT('IN.', 'OUT.')\n", capture);
}

// Starts a message that is a bare header of 36 bytes; calls chained onto it add records, so one
// integer() brings it to 52. It is returned by value, so each table row extends a message of its
// own.
EventMessage queue_full() {
  return EventMessage(kPerformanceEvent, kQueueFull);
}

struct FailureCase {
  const char* name;
  std::string setup;
  std::string expected;
};

// Rows follow the order of the checks: a row gets past the checks of the rows above it and stops
// at its own. An empty IN.1 is also shorter than four bytes, yet it must answer -7 and not -9, so
// swapping two checks in the decoder shows up here.
TEST(EventDecoding, FailuresInCheckingOrderWriteNothing) {
  const std::string good = queue_full().string(2016, "Q1").bytes();
  // Both the claim in IN.0 and the real size of IN.1 limit the message. With 20 bytes claimed as
  // 60 the answer still names 20, the smaller of the two. A bare header of 36 bytes is long enough
  // to pass that check and fails later, with -14, for having no records.
  const std::vector<FailureCase> cases = {
      {"length unset", "IN.1 = " + hex_literal(good) + "\n", "-6 0 0 ZOLKAEVENT No input data"},
      {"bytes empty", "IN.0 = 60\nIN.1 = ''\n", "-7 0 0 ZOLKAEVENT Zero input data"},
      {"length negative", data_stem_claiming(good, "-1"), "-8 0 0 ZOLKAEVENT Cannot locate Header"},
      {"three bytes", "IN.0 = 60\nIN.1 = 'abc'\n", "-9 0 0 ZOLKAEVENT Cannot find Header"},
      {"a command, not an event", data_stem(queue_full().type(1).integer(3, 1).bytes()),
       "-10 0 0 ZOLKAEVENT Not an Event Header "},
      {"20 bytes", data_stem(good.substr(0, 20)),
       "-11 0 0 ZOLKAEVENT Too short for an Event (20 bytes!) "},
      {"claimed beyond 20 bytes", data_stem(good.substr(0, 20), 60),
       "-11 0 0 ZOLKAEVENT Too short for an Event (20 bytes!) "},
      {"command category", data_stem(EventMessage(1, kQueueFull).integer(3, 1).bytes()),
       "-12 0 0 ZOLKAEVENT Unknown Event Category (1) "},
      {"event type", data_stem(EventMessage(kQueueManagerEvent, 2033).integer(3, 1).bytes()),
       "-13 0 0 ZOLKAEVENT Unknown Event Type (2033) "},
      {"no parameters, 36 bytes", data_stem(queue_full().bytes()),
       "-14 0 0 ZOLKAEVENT No elements in the Event "},
  };
  // Counting the whole OUT. stem catches a stray write under any tail, which testing a few known
  // names would miss.
  for (const FailureCase& c : cases) {
    ScriptRun run = run_with_package(c.setup + "r = ZOLKAEVENT('IN.', 'OUT.')\n");
    EXPECT_EQ(run.var("R"), c.expected) << c.name;
    EXPECT_EQ(run.var("ZOLKA.LASTMSG"), c.expected) << c.name;
    EXPECT_EQ(count_variables(run, "OUT."), 0u) << c.name;
  }
  // A single argument fails the count check with -1. The CALLC form below names a second argument
  // but omits it, so the count is right and the null check answers with -4 instead.
  ScriptRun run = run_with_package(data_stem(good) + "r = ZOLKAEVENT('IN.')\n");
  EXPECT_EQ(run.var("R"), "-1 0 0 ZOLKAEVENT Bad number of parms");
  run = run_with_package(data_stem(good) + "r = CALLC('ZOLKAEVENT', 'IN.', '<omit>')\n");
  EXPECT_EQ(run.var("R"), "-4 0 0 ZOLKAEVENT Null output stem var");
}

// Records that run past the end of the message, or claim lengths and counts
// they do not have, are found before anything is written, even after a
// first record that is sound.
TEST(EventDecoding, MalformedRecordsAreRefusedBeforeTheFirstWrite) {
  // An integer record takes 16 bytes: type, length, identifier and value, four bytes each. It runs
  // from offset 36 to 52, so cutting the message at 44 or claiming 50 leaves it incomplete.
  const std::string good = queue_full().integer(3, 5).bytes();  // 52 bytes
  // The codes separate three faults: -15 for a record reaching past the usable end, -16 for a
  // structure length too small for its content, -17 for a list count the message cannot hold. For
  // -16, a string has 20 fixed bytes, so a length of 5 needs 25 and a record of 24 is refused,
  // although the next record would supply the missing byte. An integer list of 2 needs 16 + 2 * 4
  // = 24, not 20; two strings of 4 need 24 + 2 * 4 = 32, not 28.
  const std::vector<FailureCase> cases = {
      {"count beyond the records", data_stem(queue_full().count(3).integer(3, 5).bytes()),
       "-15 0 0 ZOLKAEVENT Element 2 runs past the end of the Event (52 bytes!) "},
      {"huge count", data_stem(queue_full().count(-1).integer(3, 5).bytes()),
       "-15 0 0 ZOLKAEVENT Element 2 runs past the end of the Event (52 bytes!) "},
      {"bytes shorter than claimed", data_stem(good.substr(0, 44), 52),
       "-15 0 0 ZOLKAEVENT Element 1 runs past the end of the Event (44 bytes!) "},
      {"claimed shorter than bytes", data_stem(good, 50),
       "-15 0 0 ZOLKAEVENT Element 1 runs past the end of the Event (50 bytes!) "},
      {"structure length past the end",
       data_stem(queue_full().integer(3, 5).record(3, 400, 3, "abcd").bytes()),
       "-15 0 0 ZOLKAEVENT Element 2 runs past the end of the Event (68 bytes!) "},
      {"structure length 0", data_stem(queue_full().integer(3, 5).record(9, 0, 1).bytes()),
       "-16 0 0 ZOLKAEVENT Element 2 has a bad length (0) "},
      {"skipped record shorter than its common fields",
       data_stem(queue_full().record(9, 8, 1).bytes()),
       "-16 0 0 ZOLKAEVENT Element 1 has a bad length (8) "},
      {"integer shorter than its record", data_stem(queue_full().record(3, 12, 3, "").bytes()),
       "-16 0 0 ZOLKAEVENT Element 1 has a bad length (12) "},
      {"string longer than its record",
       data_stem(queue_full()
                     .record(4, 24, 2016, Bytes().le32(0).le32(5).raw("abcd").str())
                     .integer(3, 5)
                     .bytes()),
       "-16 0 0 ZOLKAEVENT Element 1 has a bad length (24) "},
      {"string length negative",
       data_stem(
           queue_full().record(4, 24, 2016, Bytes().le32(0).le32(-4).raw("abcd").str()).bytes()),
       "-16 0 0 ZOLKAEVENT Element 1 has a bad length (24) "},
      {"integer list longer than its record",
       data_stem(queue_full().record(5, 20, 1001, Bytes().le32(2).le32(7).str()).bytes()),
       "-16 0 0 ZOLKAEVENT Element 1 has a bad length (20) "},
      {"string list longer than its record",
       data_stem(queue_full()
                     .record(6, 28, 3011, Bytes().le32(0).le32(2).le32(4).raw("abcd").str())
                     .bytes()),
       "-16 0 0 ZOLKAEVENT Element 1 has a bad length (28) "},
      {"integer list count beyond the message",
       data_stem(queue_full().record(5, 16, 1001, Bytes().le32(100).str()).bytes()),
       "-17 0 0 ZOLKAEVENT Element 1 has a bad count (100) "},
      {"empty strings beyond the message",
       data_stem(queue_full().record(6, 24, 3011, Bytes().le32(0).le32(-1).le32(0).str()).bytes()),
       "-17 0 0 ZOLKAEVENT Element 1 has a bad count (4294967295) "},
  };
  // The last row shows why a count needs a bound of its own: 4294967295 strings of length 0 add no
  // bytes to the 24 fixed ones, so they fit the record by arithmetic and a length check alone
  // would accept them.
  for (const FailureCase& c : cases) {
    ScriptRun run = run_with_package(c.setup + "r = ZOLKAEVENT('IN.', 'OUT.')\n");
    EXPECT_EQ(run.var("R"), c.expected) << c.name;
    EXPECT_EQ(count_variables(run, "OUT."), 0u) << c.name;
  }
}

// TYPE, NAME and REA come from the header, the rest from the records. ZLIST names the header
// variables first and then follows the order of the records, so QM stands before QN because its
// record does.
TEST(EventDecoding, QueueFullEvent) {
  ScriptRun run =
      event(queue_full().string(2015, "QM1").string(2016, "FULL.Q").integer(1, 0).bytes());
  ASSERT_EQ(run.var("R"), "0 0 0 ZOLKAEVENT OK");
  EXPECT_EQ(run.var("ZOLKA.LASTRC"), "0");
  EXPECT_EQ(run.var("OUT.TYPE"), "EVENT");
  EXPECT_EQ(run.var("OUT.NAME"), "PFQFU");
  EXPECT_EQ(run.var("OUT.REA"), "2053");
  EXPECT_EQ(run.var("OUT.QM"), "QM1");
  EXPECT_EQ(run.var("OUT.QN"), "FULL.Q");
  EXPECT_EQ(run.var("OUT.AT"), "0");
  EXPECT_EQ(run.var("OUT.ZLIST"), "NAME TYPE REA QM QN AT");
  // Tails 0 and 1 carry the input data in IN., but the decoder leaves them unset in the output: an
  // event has no data beyond its records.
  EXPECT_FALSE(run.has("OUT.0"));
  EXPECT_FALSE(run.has("OUT.1"));
}

// Reason 2284 gives CHCONV under both the channel and the queue manager category, so the name must
// not depend on the pair being a usual one.
TEST(EventDecoding, EveryCategoryAndSomeEventTypes) {
  struct Case {
    int32_t command;
    int32_t reason;
    const char* name;
  } cases[] = {
      {kQueueManagerEvent, 2001, "LLAQT"}, {kQueueManagerEvent, 2085, "LLUON"},
      {kPerformanceEvent, 2227, "PFQSO"},  {kChannelEvent, 2282, "CHSTRT"},
      {kChannelEvent, 2284, "CHCONV"},     {kQueueManagerEvent, 2284, "CHCONV"},
  };
  for (const Case& c : cases) {
    // The integer record is there because a message without records would be refused with -14
    // before its name could be checked.
    ScriptRun run = event(EventMessage(c.command, c.reason).integer(3, 1).bytes());
    EXPECT_EQ(run.var("R"), "0 0 0 ZOLKAEVENT OK") << c.reason;
    EXPECT_EQ(run.var("OUT.NAME"), c.name) << c.reason;
  }
}

// Identifiers 1013, 1070, 1071 and 1525 come out as eight hexadecimal digits, padded with zeros;
// the others here as unsigned decimal, so -1 reads 4294967295. Identifier 1072 sits right after
// two hexadecimal ones but stays decimal, which guards against treating the neighbourhood as one
// range.
TEST(EventDecoding, IntegersInDecimalOrHexadecimal) {
  struct Case {
    int32_t identifier;
    int32_t value;
    const char* suffix;
    const char* expected;
  } cases[] = {
      {1013, 255, "EID", "000000FF"}, {1070, 0x1A2B, "AED1", "00001A2B"},
      {1071, -1, "AED2", "FFFFFFFF"}, {1525, 16, "CED", "00000010"},
      {3, 255, "CURDEPTH", "255"},    {3, -1, "CURDEPTH", "4294967295"},
      {1072, 1013, "CONVRC", "1013"},
  };
  for (const Case& c : cases) {
    ScriptRun run = event(queue_full().integer(c.identifier, c.value).bytes());
    ASSERT_EQ(run.var("R"), "0 0 0 ZOLKAEVENT OK") << c.identifier;
    EXPECT_EQ(run.var(std::string("OUT.") + c.suffix), c.expected) << c.identifier;
  }
}

// Neither trailing blanks nor a NUL may shorten a value. The explicit length 3 is needed to build
// the test string, since a std::string made from the bare literal would stop at the NUL.
TEST(EventDecoding, StringsKeepEveryByte) {
  ScriptRun run = event(queue_full()
                            .string(2016, "PADDED.Q    ")
                            .string(3501, "")
                            .string(3502, std::string("a\0b", 3))
                            .bytes());
  ASSERT_EQ(run.var("R"), "0 0 0 ZOLKAEVENT OK");
  EXPECT_EQ(run.var("OUT.QN"), "PADDED.Q    ");
  EXPECT_EQ(run.var("OUT.CN"), "");
  // Comparing with an empty string does not by itself show that the variable was set, so its
  // existence is checked separately.
  EXPECT_TRUE(run.has("OUT.CN"));
  EXPECT_EQ(run.var("OUT.DESC"), std::string("a\0b", 3));
  EXPECT_EQ(run.var("OUT.ZLIST"), "NAME TYPE REA QN CN DESC");
}

// Without a short name the identifier itself becomes the tail, as an unsigned number: -5 turns
// into 2^32 - 5 = 4294967291. Identifier -1 does have a name, NA, and so does not follow that
// rule.
TEST(EventDecoding, IdentifiersWithoutAShortNameAreWrittenByNumber) {
  ScriptRun run = event(queue_full().integer(9999, 7).string(-1, "na").integer(-5, 1).bytes());
  ASSERT_EQ(run.var("R"), "0 0 0 ZOLKAEVENT OK");
  EXPECT_EQ(run.var("OUT.9999"), "7");
  EXPECT_EQ(run.var("OUT.NA"), "na");
  EXPECT_EQ(run.var("OUT.4294967291"), "1");
  EXPECT_EQ(run.var("OUT.ZLIST"), "NAME TYPE REA 9999 NA 4294967291");
}

// Tail .0 holds the count and the items start at .1. String items keep the fixed width of their
// list, so "A" in a width of 6 comes back with five blanks. Items of a hexadecimal identifier are
// formatted like a single value: 255 under EID gives 000000FF.
TEST(EventDecoding, ListsWriteACountAndOneVariablePerItem) {
  ScriptRun run = event(queue_full()
                            .integer_list(1001, {1, -1, 3})
                            .string_list(3011, 6, {"A", "BB", "CCC"})
                            .integer_list(1013, {255})
                            .bytes());
  ASSERT_EQ(run.var("R"), "0 0 0 ZOLKAEVENT OK");
  EXPECT_EQ(run.var("OUT.QMATTR.0"), "3");
  EXPECT_EQ(run.var("OUT.QMATTR.1"), "1");
  EXPECT_EQ(run.var("OUT.QMATTR.2"), "4294967295");
  EXPECT_EQ(run.var("OUT.QMATTR.3"), "3");
  EXPECT_EQ(run.var("OUT.QNS.0"), "3");
  EXPECT_EQ(run.var("OUT.QNS.1"), "A     ");
  EXPECT_EQ(run.var("OUT.QNS.3"), "CCC   ");
  EXPECT_EQ(run.var("OUT.EID.1"), "000000FF");
  EXPECT_EQ(
      run.var("OUT.ZLIST"),
      "NAME TYPE REA QMATTR.0 QMATTR.1 QMATTR.2 QMATTR.3 QNS.0 QNS.1 QNS.2 QNS.3 EID.0 EID.1");
}

// An empty list sets no variable at all, not even a .0 of zero, so a script cannot count on
// finding one. The type 9 record carries identifier 2016, which would show up as QN if it were
// decoded instead of stepped over by its 20 bytes.
TEST(EventDecoding, EmptyListsAndOtherStructureTypesLeaveNoTrace) {
  ScriptRun run = event(queue_full()
                            .integer_list(1001, {})
                            .record(9, 20, 2016, "skip-me!")  // skipped, by its own length
                            .string_list(3011, 48, {})
                            .record(6, 24, 3012, Bytes().le32(0).le32(0).le32(0).str())
                            .integer(1, 2)
                            .bytes());
  ASSERT_EQ(run.var("R"), "0 0 0 ZOLKAEVENT OK");
  EXPECT_EQ(run.var("OUT.AT"), "2");
  EXPECT_EQ(run.var("OUT.ZLIST"), "NAME TYPE REA AT");
  EXPECT_EQ(count_variables(run, "OUT."), 5u);  // TYPE NAME REA AT ZLIST
}

// The second value overwrites the first, but ZLIST gains an entry per record and so names CURDEPTH
// twice. A script looping over ZLIST has to expect duplicates.
TEST(EventDecoding, ARepeatedIdentifierKeepsTheLaterValue) {
  ScriptRun run = event(queue_full().integer(3, 1).integer(3, 2).bytes());
  ASSERT_EQ(run.var("R"), "0 0 0 ZOLKAEVENT OK");
  EXPECT_EQ(run.var("OUT.CURDEPTH"), "2");
  EXPECT_EQ(run.var("OUT.ZLIST"), "NAME TYPE REA CURDEPTH CURDEPTH");
}

// count(1) fixes the count in the header whatever is added afterwards. The extra record has length
// 0 and would bring -16 if the scan reached it, so success shows that the count ends the scan.
TEST(EventDecoding, TrailingBytesAfterTheCountedRecordsAreIgnored) {
  ScriptRun run = event(queue_full().count(1).integer(3, 1).record(-7, 0, 0).bytes());
  EXPECT_EQ(run.var("R"), "0 0 0 ZOLKAEVENT OK");
  EXPECT_EQ(run.var("OUT.ZLIST"), "NAME TYPE REA CURDEPTH");
}

// Forces long names and a long ZLIST at once. One list adds 21 names, .0 to .20, taking 200
// characters with separators; forty of them after "NAME TYPE REA" make 8013 characters.
TEST(EventDecoding, LongListsAndLongStemNames) {
  std::initializer_list<int32_t> values = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10,
                                           11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
  EventMessage message = queue_full();
  for (int i = 0; i < 40; ++i) message.integer_list(1001, values);
  const std::string stem = std::string(650, 'E') + ".";
  // The words are counted inside the script, which shows that Rexx itself sees the complete list.
  ScriptRun run = run_with_package(data_stem(message.bytes()) + "r = ZOLKAEVENT('IN.', '" + stem +
                                   "')\nn = words(" + stem + "ZLIST)\n");
  ASSERT_EQ(run.var("R"), "0 0 0 ZOLKAEVENT OK");
  // Three header names plus 40 * 21 is 843. The forty lists write to the same variables, but each
  // adds its names to ZLIST again.
  EXPECT_EQ(run.var("N"), std::to_string(3 + 40 * 21));
  EXPECT_EQ(run.var(stem + "QMATTR.20"), "20");
}

// A few entries of each group of the short-name table, where a slip would
// silently rename a script's variables.
TEST(EventDecoding, ShortNamesOfParameterIdentifiers) {
  // Identifier 27 is a gap among the named ones and must fall back to its number.
  struct Case {
    int32_t identifier;
    const char* name;
  } cases[] = {
      {1, "AT"},
      {54, "SI"},
      {27, "27"},
      {1009, "ALL"},
      {1072, "CONVRC"},
      {1501, "XPT"},
      {1535, "NBYTERECV"},
      {1536, "NBYTESENT"},
      {1545, "MRINT"},
      {2001, "APPLID"},
      {2025, "DEFXQN"},
      {3001, "FQN"},
      {3028, "AEDS3"},
      {3501, "CN"},
      {3518, "PASSWORD"},
      {3535, "MRXITUD"},
      // The queue-name lists, which scripts read as OUT.MQNS and so on.
      {3015, "LQNS"},
      {3016, "MQNS"},
      {3017, "AQNS"},
      {3018, "REMQNS"},
  };
  EventMessage message = queue_full();
  // All rows go into one message as integers, even identifiers above 2000 that other tests send as
  // strings, because the name is looked up by identifier and not by record type. Each value is 1,
  // so a row for a hexadecimal identifier would fail here by reading 00000001.
  for (const Case& c : cases) message.integer(c.identifier, 1);
  ScriptRun run = event(message.bytes());
  ASSERT_EQ(run.var("R"), "0 0 0 ZOLKAEVENT OK");
  for (const Case& c : cases) {
    EXPECT_EQ(run.var(std::string("OUT.") + c.name), "1") << c.identifier;
  }
}

// The three records take different trace paths: a string, an integer shown in hexadecimal, which
// gets one line more, and a list, which gets a heading and a line per item.
TEST(EventDecoding, TraceLines) {
  ScriptRun run = run_with_package(
      data_stem(queue_full().string(2016, "Q1").integer(1013, 255).integer_list(3, {7}).bytes()) +
          "ZOLKATRACE = 'EVENT'\nr = ZOLKAEVENT('IN.', 'OUT.')\n",
      true);
  ASSERT_EQ(run.var("R"), "0 0 0 ZOLKAEVENT OK");
  // The whole output is compared, so an added, missing or reordered line fails, and so does a
  // changed blank: most lines end in one, and some have two after "into".
  const std::vector<std::string> expected = {
      "Entering ZOLKAevent ",
      "Starting to examine the Event ",
      "Determining Event general Category ",
      "It is a PERF    Event ",
      "Event 2053 maps to PFQFU ",
      "There are 3 elements in the Event ",
      "Now starting to scan the Event ",
      "Entering geteventname for 2016 ",
      "Converted 2016 into QN ",
      "Leaving geteventname ",
      " String Parm 2016 Value Q1 into  QN ",
      "Entering geteventname for 1013 ",
      "Converted 1013 into EID ",
      "Leaving geteventname ",
      " Integer Parm 1013 Value 255 displayed as hex 000000FF ",
      " Integer Parm 1013 Value 255 into  EID ",
      "Entering geteventname for 3 ",
      "Converted 3 into CURDEPTH ",
      "Leaving geteventname ",
      " Integer List 1 Values ",
      " Integer List 3 Value 7 into  CURDEPTH.1 ",
      "All Event fields extracted ",
      "Leaving ZOLKAevent ",
  };
  EXPECT_EQ(run.lines(), expected);
}

// The name is empty for an unknown type, which leaves two blanks between "to" and "which".
TEST(EventDecoding, UnknownEventTypeIsTraced) {
  ScriptRun run =
      run_with_package(data_stem(EventMessage(kQueueManagerEvent, 2033).integer(3, 1).bytes()) +
                           "ZOLKATRACE = 'EVENT'\nr = ZOLKAEVENT('IN.', 'OUT.')\n",
                       true);
  const std::vector<std::string> lines = run.lines();
  // Stops the test before lines[3] and lines[4] could be read out of bounds.
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines[3], "It is a QMGR    Event ");
  EXPECT_EQ(lines[4], "Event 2033 maps to  which is unknown ");
}

}  // namespace
}  // namespace zolka_test

namespace zolka_test {
namespace {

// Both the EVENT and the PV trace are on, since each prints values by a route of its own, and the
// password comes once as a string and once as a list item.
TEST(EventDecoding, APasswordIsSetButNeverTraced) {
  ScriptRun run = run_with_package(data_stem(EventMessage(kChannelEvent, 2283)
                                                 .string(3518, "s3cret-pw")
                                                 .string_list(3518, 9, {"second-pw"})
                                                 .string(3501, "CHAN.A")
                                                 .bytes()) +
                                       "ZOLKATRACE = 'EVENT PV'\nr = ZOLKAEVENT('IN.', 'OUT.')\n",
                                   true);
  ASSERT_EQ(run.var("R"), "0 0 0 ZOLKAEVENT OK");
  EXPECT_EQ(run.var("OUT.PASSWORD"), "s3cret-pw");
  EXPECT_EQ(run.var("OUT.PASSWORD.1"), "second-pw");
  // Searching for part of the value also catches a trace that prints it cut short.
  EXPECT_EQ(run.output.find("s3cret"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("second-pw"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find(" String Parm 3518 Value (not shown) into  PASSWORD "),
            std::string::npos);
  // The variable trace hides the value but still gives its length, 9.
  EXPECT_NE(run.output.find("rc 1 OUT.PASSWORD ->(not shown)<- 0/9"), std::string::npos);
  // Shows that values are being traced at all; without it the searches above would also pass on an
  // empty trace.
  EXPECT_NE(run.output.find("CHAN.A"), std::string::npos);  // other strings still show
}

}  // namespace
}  // namespace zolka_test
