// Opening objects, the handles scripts get for them, and closing them.
#include <gtest/gtest.h>

#include <regex>

#include "tests/harness/rexx_host.h"
#include "tests/harness/scratch_queue_manager.h"
#include "tests/harness/script_thread.h"

namespace zolka_test {
namespace {

// Opens queues from scripts, checks the handle numbers they receive, and closes them again. A
// handle is the number of a record in a table of 100 that all threads share; a connection takes a
// record itself, and the thread's first open uses that same one. The connection belongs to the
// thread and outlasts a single script, so a test may spread its work over several runs, and loops
// over cases disconnect at the end of each. ScriptThread provides further threads where ownership
// matters.
class OpenClose : public ::testing::Test {
 protected:
  void SetUp() override {
    qm_.define("Q1");
    qm_.define("Q2");
  }
  ScratchQueueManager qm_{"TEST.QM"};
};

constexpr char kConnect[] = "call ZOLKACONN 'TEST.QM'\n";

TEST_F(OpenClose, HandlesUseTheOwnRecordThenFreeOnesThenConnectedOnes) {
  ScriptThread other;
  ScriptRun first =
      run_with_package(std::string(kConnect) + "a = ZOLKAOPEN('Q1', KXOO_OUTPUT, 'H1', 'OD.')\n");
  ASSERT_EQ(first.var("H1"), "1");  // the connection's own record
  other.run(kConnect);              // takes record 2 on another thread
  // This runs without connecting, on the connection left by the first script. Record 1 is open and
  // 2 is taken, so H2 becomes 3. After both are closed, their numbers are used again, 1 and then
  // 3, before the untouched record 4.
  ScriptRun run = run_with_package(
      "b = ZOLKAOPEN('Q2', KXOO_OUTPUT, 'H2', 'OD.')\n"
      "call ZOLKACLOSE 1, 0\ncall ZOLKACLOSE H2, 0\n"
      "c = ZOLKAOPEN('Q1', KXOO_OUTPUT, 'H3', 'OD.')\n"
      "d = ZOLKAOPEN('Q1', KXOO_OUTPUT, 'H4', 'OD.')\n"
      "e = ZOLKAOPEN('Q1', KXOO_OUTPUT, 'H5', 'OD.')\n");
  EXPECT_EQ(run.var("B"), "0 0 0 ZOLKAOPEN OK");
  EXPECT_EQ(run.var("H2"), "3");  // lowest free record: 2 belongs to the other thread
  EXPECT_EQ(run.var("H3"), "1");  // then the thread's connected records, lowest first
  EXPECT_EQ(run.var("H4"), "3");
  EXPECT_EQ(run.var("H5"), "4");
}

TEST_F(OpenClose, AllHundredRecordsTaken) {
  ScriptThread other;
  // All 100 opens fit although the connection already holds a record, because the first open
  // shares it.
  ScriptRun run = run_with_package(std::string(kConnect) +
                                   "do i = 1 to 100\n"
                                   "  r = ZOLKAOPEN('Q1', KXOO_OUTPUT, 'H.' || i, 'OD.')\n"
                                   "  if r <> '0 0 0 ZOLKAOPEN OK' then leave\n"
                                   "end\n"
                                   "last = H.100\n"
                                   "more = ZOLKAOPEN('Q1', KXOO_OUTPUT, 'H.101', 'OD.')\n");
  EXPECT_EQ(run.var("LAST"), "100");
  EXPECT_EQ(run.var("MORE"), "-10 0 0 ZOLKAOPEN No available Q objects");
  EXPECT_EQ(run.var("H.101"), "<unset>");
  // Connecting needs a record as well, so a full table also shuts out a thread that has opened
  // nothing; ZOLKACONN has its own code for it, -5.
  ScriptRun refused = other.run("r = ZOLKACONN('TEST.QM')\n");
  EXPECT_EQ(refused.var("R"), "-5 0 0 ZOLKACONN No available Q Objects");
}

TEST_F(OpenClose, OpenFailuresInCheckingOrder) {
  // The rows with an empty setup run unconnected, so their argument codes prove that the arguments
  // are checked before the connection. The last row needs a connection to get as far as the name,
  // which at 49 characters is one longer than the 48 allowed.
  struct Case {
    const char* setup;
    const char* call;
    const char* expected;
  } cases[] = {
      {"", "ZOLKAOPEN('Q1', 16, 'H')", "-1 0 0 ZOLKAOPEN Bad number of parms"},
      {"", "ZOLKAOPEN(, 16, 'H', 'OD.')", "-2 0 0 ZOLKAOPEN Null Input OD/Qname"},
      {"", "ZOLKAOPEN('', 16, 'H', 'OD.')", "-3 0 0 ZOLKAOPEN Zero length Input OD/Qname"},
      {"", "ZOLKAOPEN('Q1', , 'H', 'OD.')", "-4 0 0 ZOLKAOPEN Null options"},
      {"", "ZOLKAOPEN('Q1', '', 'H', 'OD.')", "-5 0 0 ZOLKAOPEN Zero length options"},
      {"", "ZOLKAOPEN('Q1', 16, , 'OD.')", "-6 0 0 ZOLKAOPEN Null handle name"},
      {"", "ZOLKAOPEN('Q1', 16, '', 'OD.')", "-7 0 0 ZOLKAOPEN Zero length handle name"},
      {"", "CALLC('ZOLKAOPEN', 'Q1', 16, 'H', '<omit>')", "-8 0 0 ZOLKAOPEN Null Output OD"},
      {"", "ZOLKAOPEN('Q1', 16, 'H', '')", "-9 0 0 ZOLKAOPEN Zero length Output OD"},
      {"", "ZOLKAOPEN('Q1', 16, 'H', 'OD.')", "-98 0 0 ZOLKAOPEN Not Connected to a QM"},
      {kConnect, "ZOLKAOPEN(copies('Q', 49), 16, 'H', 'OD.')",
       "-11 0 0 ZOLKAOPEN Object name too long"},
  };
  for (const Case& c : cases) {
    // The result is kept in r before the disconnect, whose own outcome does not matter here.
    ScriptRun run = run_with_package(std::string(c.setup) + "r = " + c.call + "\ncall ZOLKADISC\n");
    EXPECT_EQ(run.var("R"), c.expected) << c.call;
    EXPECT_EQ(run.var("H"), "<unset>") << c.call;
  }
}

TEST_F(OpenClose, FailedOpenWritesNeitherHandleNorStem) {
  ScriptRun run = run_with_package(std::string(kConnect) +
                                   "r = ZOLKAOPEN('NO.SUCH.Q', KXOO_OUTPUT, 'H', 'OUT.')\n"
                                   "n = ZOLKAOPEN('Q1', KXOO_OUTPUT, 'H2', 'OD.')\n");
  EXPECT_EQ(run.var("R"), "2085 2 2085 ZOLKAOPEN FAILED");
  // The status is that of the second open, which succeeded; the 2085 of the first survives only in
  // R.
  EXPECT_EQ(run.var("ZOLKA.LASTRC"), "0");
  EXPECT_EQ(run.var("H"), "<unset>");
  EXPECT_EQ(run.var("OUT.ZLIST"), "<unset>");
  EXPECT_EQ(run.var("OUT.ON"), "<unset>");
  EXPECT_EQ(run.var("H2"), "1");  // the failed open left the record connected and reusable
}

// A handle variable that cannot be set: the script would never learn the
// handle, so the object is closed again and the record given back.
TEST_F(OpenClose, AHandleThatCannotBeSetClosesTheObjectAgain) {
  // None of the three can name a Rexx variable: two begin with a digit and one contains a blank.
  for (const char* name : {"1x", "a b", "7"}) {
    // H1 takes record 1, the refused open takes 2 and gives it back, and the next open must get 2
    // again. LASTRC is copied at once because the calls after it overwrite the status. The inquiry
    // goes through H1, which is why that handle is opened for inquire as well.
    ScriptRun run =
        run_with_package(std::string(kConnect) +
                         "first = ZOLKAOPEN('Q1', KXOO_OUTPUT + KXOO_INQUIRE, 'H1', 'OD.')\n"
                         "r = ZOLKAOPEN('Q1', KXOO_OUTPUT, '" +
                         name +
                         "', 'OUT.')\n"
                         "rc = ZOLKA.LASTRC\n"
                         "call ZOLKAINQ H1, KXIA_OPEN_OUTPUT_COUNT, 'OUTPUTS'\n"
                         "next = ZOLKAOPEN('Q2', KXOO_OUTPUT, 'H2', 'OD.')\n"
                         "call ZOLKADISC\n");
    EXPECT_EQ(run.var("FIRST"), "0 0 0 ZOLKAOPEN OK") << name;
    EXPECT_EQ(run.var("R"), "-12 0 0 ZOLKAOPEN Handle variable cannot be set") << name;
    EXPECT_EQ(run.var("RC"), "-12") << name;
    EXPECT_EQ(run.var("OUT.ZLIST"), "<unset>") << name;
    EXPECT_EQ(run.var("OUTPUTS"), "1") << name;  // only H1 holds the queue open
    EXPECT_EQ(run.var("H2"), "2") << name;       // the record taken for it is free again
  }
}

TEST_F(OpenClose, PlainNameAndDescriptorStem) {
  // The first argument is either an object name or, with a final dot, a stem whose variables
  // describe the object: 'Q1' is opened directly, while 'IN.' leads to Q2 through IN.ON. The
  // output stem receives the descriptor, and its ZLIST names the fields that were set.
  ScriptRun run = run_with_package(std::string(kConnect) +
                                   "a = ZOLKAOPEN('Q1', KXOO_OUTPUT, 'H1', 'A.')\n"
                                   "IN.ON = 'Q2'; IN.OT = KXOT_Q\n"
                                   "b = ZOLKAOPEN('IN.', KXOO_OUTPUT + KXOO_INQUIRE, 'H2', 'B.')\n"
                                   "IN2.ON = 'in2.on'\n"
                                   "c = ZOLKAOPEN('IN2.', KXOO_OUTPUT, 'H3', 'C.')\n");
  EXPECT_EQ(run.var("A"), "0 0 0 ZOLKAOPEN OK");
  EXPECT_EQ(run.var("A.OT"), "1");
  EXPECT_EQ(run.var("A.ON").substr(0, 2), "Q1");
  EXPECT_EQ(run.var("A.ZLIST"), "AUID ON OQM OT DQN");
  EXPECT_EQ(run.var("B"), "0 0 0 ZOLKAOPEN OK");
  EXPECT_EQ(run.var("B.ON").substr(0, 2), "Q2");
  // The variable holding its own name counts as absent: no object name at all.
  EXPECT_NE(run.var("C").rfind("0 0 0", 0), 0u) << run.var("C");
  EXPECT_EQ(run.var("H3"), "<unset>");
}

TEST_F(OpenClose, CloseFailuresInCheckingOrder) {
  // Valid numbers run from 1 to 100, so 0, 101 and -3 are out of range, and text such as 'abc' is
  // treated the same way. Handle 2 lies within the range but has no open object, which is a
  // different code.
  struct Case {
    const char* call;
    const char* expected;
  } cases[] = {
      {"ZOLKACLOSE(1)", "-1 0 0 ZOLKACLOSE Bad number of parms"},
      {"ZOLKACLOSE(, 0)", "-2 0 0 ZOLKACLOSE Null handle"},
      {"ZOLKACLOSE('', 0)", "-3 0 0 ZOLKACLOSE Zero length handle"},
      {"CALLC('ZOLKACLOSE', 1, '<omit>')", "-4 0 0 ZOLKACLOSE Null options"},
      {"ZOLKACLOSE(1, '')", "-5 0 0 ZOLKACLOSE Zero length options"},
      {"ZOLKACLOSE(0, 0)", "-6 0 0 ZOLKACLOSE Handle out of range"},
      {"ZOLKACLOSE(101, 0)", "-6 0 0 ZOLKACLOSE Handle out of range"},
      {"ZOLKACLOSE(-3, 0)", "-6 0 0 ZOLKACLOSE Handle out of range"},
      {"ZOLKACLOSE('abc', 0)", "-6 0 0 ZOLKACLOSE Handle out of range"},
      {"ZOLKACLOSE(2, 0)", "-7 0 0 ZOLKACLOSE Invalid handle"},
  };
  for (const Case& c : cases) {
    ScriptRun run =
        run_with_package(std::string(kConnect) + "r = " + c.call + "\ncall ZOLKADISC\n");
    EXPECT_EQ(run.var("R"), c.expected) << c.call;
  }
  // A thread that has never connected is needed here. Its arguments are good, so the call gets as
  // far as the connection check.
  ScriptThread fresh;
  ScriptRun unconnected = fresh.run("r = ZOLKACLOSE(1, 0)\n");
  EXPECT_EQ(unconnected.var("R"), "-98 0 0 ZOLKACLOSE Not Connected to a QM");
}

TEST_F(OpenClose, ClosingTwiceGivesInvalidHandle) {
  // H still holds the number after the first close. The thread stays connected, so the second call
  // fails for the missing object and not with -98.
  ScriptRun run = run_with_package(std::string(kConnect) +
                                   "call ZOLKAOPEN 'Q1', KXOO_OUTPUT, 'H', 'OD.'\n"
                                   "a = ZOLKACLOSE(H, 0)\nb = ZOLKACLOSE(H, 0)\n");
  EXPECT_EQ(run.var("A"), "0 0 0 ZOLKACLOSE OK");
  EXPECT_EQ(run.var("B"), "-7 0 0 ZOLKACLOSE Invalid handle");
}

TEST_F(OpenClose, HandleOfAnotherThreadIsRefused) {
  // The intruder connects too; otherwise the answer would be -98 and ownership would never be
  // tested.
  ScriptThread owner;
  ScriptThread intruder;
  ScriptRun opened =
      owner.run(std::string(kConnect) + "call ZOLKAOPEN 'Q1', KXOO_OUTPUT, 'H', 'OD.'\n");
  // The later scripts close handle 1 by number, so nothing after this makes sense unless the owner
  // got exactly that one.
  ASSERT_EQ(opened.var("H"), "1");
  ScriptRun refused = intruder.run(std::string(kConnect) + "r = ZOLKACLOSE(1, 0)\n");
  EXPECT_EQ(refused.var("R"), "-97 0 0 ZOLKACLOSE Handle not owned by current thread ");
  // The owner can still close the object, so the refused attempt did not disturb it.
  ScriptRun closed = owner.run("r = ZOLKACLOSE(1, 0)\n");
  EXPECT_EQ(closed.var("R"), "0 0 0 ZOLKACLOSE OK");
}

TEST_F(OpenClose, OpenTraceLines) {
  // Tracing is switched on after connecting, so the first line captured belongs to the open.
  ScriptRun run = run_with_package(std::string(kConnect) +
                                       "ZOLKATRACE = 'OPEN'\n"
                                       "call ZOLKAOPEN 'Q1', 16, 'H', 'OD.'\n",
                                   true);
  std::vector<std::string> lines = run.lines();
  const std::vector<std::string> head = {"Entering ZOLKAopen ", "viodesc Q1", "dopts   16",
                                         "vhandle H", "voodesc OD."};
  ASSERT_GE(lines.size(), 14u) << run.output;
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 5), head);
  EXPECT_EQ(lines[7], "Now in Critical Section ");
  EXPECT_EQ(lines[8], "Getting the QMH ");
  EXPECT_EQ(lines[9], "Obtained the QMH ");
  // The connection's own record is chosen again, as for any first open on a thread.
  EXPECT_EQ(lines[10], "Selected QH Object 1 ");
  EXPECT_EQ(lines.back(), "Leaving ZOLKAopen ");
}

}  // namespace
}  // namespace zolka_test
