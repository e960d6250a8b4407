// Connecting a thread to a queue manager, ending the connection, and
// committing or backing out its unit of work.
#include <gtest/gtest.h>

#include <regex>

#include "tests/harness/rexx_host.h"
#include "tests/harness/scratch_queue_manager.h"

namespace zolka_test {
namespace {

// Checks the result strings, status variables and trace lines of connecting, disconnecting, commit
// and backout. A new queue manager TEST.QM with one queue Q1 is made for each test, which then
// runs a REXX script and reads the script's variables afterwards. A result is a string that starts
// with three numbers and the function name. Tests that look at trace lines pass true as the second
// argument of run_with_package and read lines().
class Connect : public ::testing::Test {
 protected:
  void SetUp() override { qm_.define("Q1"); }
  ScratchQueueManager qm_{"TEST.QM"};
};

TEST_F(Connect, SuccessNamesTheQueueManagerAndThread) {
  ScriptRun run = run_with_package("r = ZOLKACONN('TEST.QM')\nd = ZOLKADISC()\n");
  // The thread number differs from run to run, so a pattern stands in for it. The blank at the end
  // belongs to the message, and regex_match fails without it.
  EXPECT_TRUE(std::regex_match(
      run.var("R"), std::regex("0 0 0 ZOLKACONN TEST\\.QM OK \\(thread [1-9][0-9]*\\) ")))
      << run.var("R");
  EXPECT_EQ(run.var("ZOLKA.LASTOP"), "ZOLKADISC");
  EXPECT_EQ(run.var("D"), "0 0 0 ZOLKADISC OK");
}

// The second connect also shows that a failed one leaves no connection behind; otherwise it would
// be refused with -98.
TEST_F(Connect, UnknownQueueManagerFailsWithTheClientReason) {
  ScriptRun run = run_with_package("r = ZOLKACONN('NO.SUCH.QM')\nagain = ZOLKACONN('TEST.QM')\n");
  // rfind with position 0 tests for a prefix, which leaves the varying thread number out of the
  // comparison.
  EXPECT_EQ(run.var("R").rfind("2058 2 2058 ZOLKACONN NO.SUCH.QM FAILED (thread ", 0), 0u)
      << run.var("R");
  EXPECT_EQ(run.var("ZOLKA.LASTRC"), "0");  // of the second, successful connect
  EXPECT_EQ(run.var("AGAIN").rfind("0 0 0 ZOLKACONN TEST.QM OK", 0), 0u) << run.var("AGAIN");
}

// The codes follow the order of the checks: the number of arguments (-1), a null name (-2), an
// empty one (-3), one that is too long (-4). ZOLKADISC(1) shows that the count is checked before
// the connection, since it gives -1 and not -98 although nothing is connected. The name of 49
// characters is one over the limit.
TEST_F(Connect, PackageFailuresInCheckingOrder) {
  struct Case {
    const char* call;
    const char* expected;
  } cases[] = {
      {"ZOLKACONN()", "-1 0 0 ZOLKACONN Bad number of parms"},
      {"ZOLKACONN('A', 'B')", "-1 0 0 ZOLKACONN Bad number of parms"},
      {"CALLC('ZOLKACONN', '<omit>')", "-2 0 0 ZOLKACONN Null QM name"},
      {"ZOLKACONN('')", "-3 0 0 ZOLKACONN Zero length QM name"},
      {"ZOLKACONN(copies('Q', 49))", "-4 0 0 ZOLKACONN QM name too long"},
      {"ZOLKADISC()", "-98 0 0 ZOLKADISC Not Connected to a QM"},
      {"ZOLKADISC(1)", "-1 0 0 ZOLKADISC Bad number of parms"},
      {"ZOLKACMIT()", "-98 0 0 ZOLKACMIT Not Connected to a QM"},
      {"ZOLKABACK()", "-98 0 0 ZOLKABACK Not Connected to a QM"},
      {"ZOLKACMIT('x')", "-1 0 0 ZOLKACMIT Bad number of parms"},
      {"ZOLKABACK('a', 'b')", "-1 0 0 ZOLKABACK Bad number of parms"},
  };
  for (const Case& c : cases) {
    ScriptRun run = run_with_package(std::string("r = ") + c.call + "\n");
    EXPECT_EQ(run.var("R"), c.expected) << c.call;
    EXPECT_EQ(run.var("ZOLKA.LASTMSG"), c.expected) << c.call;
  }
}

// The longest name that is accepted; the table above has the refusal at 49. The queue manager must
// be created first, or the connect would fail for an unknown name.
TEST_F(Connect, NameOfExactly48CharactersConnects) {
  const std::string name(48, 'Q');
  ASSERT_EQ(qm_.kxqm({"create", name}), 0);
  ScriptRun run = run_with_package("r = ZOLKACONN(copies('Q', 48))\n");
  EXPECT_EQ(run.var("R").rfind("0 0 0 ZOLKACONN " + name + " OK", 0), 0u) << run.var("R");
}

// OTHER is a queue manager this test does not create, yet the answer is -98 and not 2058: an
// existing connection is noticed before the name is looked up.
TEST_F(Connect, SecondConnectOnTheSameThreadIsRefused) {
  ScriptRun run = run_with_package(
      "a = ZOLKACONN('TEST.QM')\nb = ZOLKACONN('TEST.QM')\nc = ZOLKACONN('OTHER')\n");
  EXPECT_EQ(run.var("B"), "-98 0 0 ZOLKACONN Already Connected to a QM ");
  EXPECT_EQ(run.var("C"), "-98 0 0 ZOLKACONN Already Connected to a QM ");
}

// The thread is connected when the empty name is passed, so both failures apply, and -3 wins over
// -98.
TEST_F(Connect, ArgumentFailureIsReportedBeforeTheConnection) {
  ScriptRun run = run_with_package("a = ZOLKACONN('TEST.QM')\nb = ZOLKACONN('')\n");
  EXPECT_EQ(run.var("B"), "-3 0 0 ZOLKACONN Zero length QM name");
}

// The unit of work is the connection's: with every handle closed, commit
// and backout still reach it, through the thread's connection record.
TEST_F(Connect, CommitAndBackoutWithoutAnOpenObjectGoThroughTheConnection) {
  // The put leaves one message, the get takes it under syncpoint, and the backout comes after the
  // handle is closed. The depth is read over a second connection. It is 1 only if the put stayed
  // and the get was undone. Tracing is set just before that backout, so the earlier ZOLKACMIT and
  // ZOLKABACK add no lines to the output.
  ScriptRun run = run_with_package(
      "call ZOLKACONN 'TEST.QM'\n"
      "c = ZOLKACMIT()\nrc1 = ZOLKA.LASTRC\nb = ZOLKABACK()\n"
      "call ZOLKAOPEN 'Q1', KXOO_OUTPUT + KXOO_INPUT_SHARED, 'H', 'OD.'\n"
      "M.1 = 'kept'; M.0 = 4\n"
      "call ZOLKAPUT H, 'M.', 'MD.', 'OMD.', 'PMO.', 'OPMO.'\n"
      "GMO.OPT = KXGMO_SYNCPOINT; G.0 = 100\n"
      "got = ZOLKAGET(H, 'G.', 'GMD.', 'OGMD.', 'GMO.', 'OGMO.')\n"
      "call ZOLKACLOSE H, 0\n"
      "ZOLKATRACE = 'BACK'\n"
      "back = ZOLKABACK()\n"
      "ZOLKATRACE = ''\n"
      "call ZOLKADISC\n"
      "call ZOLKACONN 'TEST.QM'\n"
      "call ZOLKAOPEN 'Q1', KXOO_INQUIRE, 'H', 'OD.'\n"
      "call ZOLKAINQ H, KXIA_CURRENT_Q_DEPTH, 'DEPTH'\n"
      "call ZOLKADISC\n",
      true);
  EXPECT_EQ(run.var("C"), "0 0 0 ZOLKACMIT OK");
  EXPECT_EQ(run.var("RC1"), "0");
  EXPECT_EQ(run.var("B"), "0 0 0 ZOLKABACK OK");
  EXPECT_EQ(run.var("GOT"), "0 0 0 ZOLKAGET OK");
  EXPECT_EQ(run.var("BACK"), "0 0 0 ZOLKABACK OK");
  // The get was backed out, not committed by the disconnect.
  EXPECT_EQ(run.var("DEPTH"), "1");
  const std::vector<std::string> expected = {
      "Entering ZOLKAback ", "Doing the Backout on object 1 ", "Leaving ZOLKAback "};
  EXPECT_EQ(run.lines(), expected);
}

TEST_F(Connect, CommitAndBackoutThroughAnOpenObject) {
  ScriptRun run = run_with_package(
      "call ZOLKACONN 'TEST.QM'\n"
      "call ZOLKAOPEN 'Q1', KXOO_OUTPUT, 'H', 'OD.'\n"
      "ZOLKATRACE = 'CMIT BACK'\n"
      "c = ZOLKACMIT()\nb = ZOLKABACK()\n",
      true);
  EXPECT_EQ(run.var("C"), "0 0 0 ZOLKACMIT OK");
  EXPECT_EQ(run.var("B"), "0 0 0 ZOLKABACK OK");
  // The object number is 1 here too, the same as in the test above, where no object was open.
  const std::vector<std::string> expected = {
      "Entering ZOLKAcmit ", "Doing the Syncpoint on object 1 ", "Leaving ZOLKAcmit ",
      "Entering ZOLKAback ", "Doing the Backout on object 1 ",   "Leaving ZOLKAback "};
  EXPECT_EQ(run.lines(), expected);
}

// Handles are record numbers, given out from the lowest free one, so the numbers after a reconnect
// tell whether the disconnect released the old records. A record left in use would shift H3, H4
// and H5 upwards.
TEST_F(Connect, DisconnectClosesEveryObjectAndFreesEveryRecord) {
  ScriptRun run = run_with_package(
      "call ZOLKACONN 'TEST.QM'\n"
      "call ZOLKAOPEN 'Q1', KXOO_OUTPUT, 'H1', 'OD.'\n"
      "call ZOLKAOPEN 'Q1', KXOO_OUTPUT, 'H2', 'OD.'\n"
      "d = ZOLKADISC()\n"
      "again = ZOLKADISC()\n"
      "call ZOLKACONN 'TEST.QM'\n"
      "call ZOLKAOPEN 'Q1', KXOO_OUTPUT, 'H3', 'OD.'\n"
      "call ZOLKAOPEN 'Q1', KXOO_OUTPUT, 'H4', 'OD.'\n"
      "call ZOLKAOPEN 'Q1', KXOO_OUTPUT, 'H5', 'OD.'\n"
      "closed = ZOLKACLOSE(H1, 0)\n");
  EXPECT_EQ(run.var("H1"), "1");
  EXPECT_EQ(run.var("H2"), "2");
  EXPECT_EQ(run.var("D"), "0 0 0 ZOLKADISC OK");
  EXPECT_EQ(run.var("AGAIN"), "-98 0 0 ZOLKADISC Not Connected to a QM");
  // All three records were free again: the new connection starts over at 1.
  EXPECT_EQ(run.var("H3"), "1");
  EXPECT_EQ(run.var("H4"), "2");
  EXPECT_EQ(run.var("H5"), "3");
  // H1 still holds 1 from the first connection. That number now belongs to the object opened as
  // H3, so the close succeeds on that one.
  EXPECT_EQ(run.var("CLOSED"), "0 0 0 ZOLKACLOSE OK");
}

TEST_F(Connect, ConnectTraceLines) {
  ScriptRun run = run_with_package("ZOLKATRACE = 'CONN'\ncall ZOLKACONN 'TEST.QM'\n", true);
  std::vector<std::string> lines = run.lines();
  // An assertion and not an expectation, because the indexes below would run past the end of a
  // shorter list.
  ASSERT_EQ(lines.size(), 12u) << run.output;
  EXPECT_EQ(lines[0], "Entering ZOLKAconn ");
  EXPECT_EQ(lines[1], "Requested Contact with TEST.QM ");
  // Addresses, connection handles and thread ids vary, so those lines are matched by pattern and
  // the rest exactly. The search for a free object and the connect call itself both lie between
  // acquiring and releasing the mutex.
  EXPECT_TRUE(std::regex_match(lines[2], std::regex("Acquiring the Mutex 0x[0-9a-f]{8,} ")));
  EXPECT_EQ(lines[3], "Mutex Acquisition rc 1 (F0 T1) ");
  EXPECT_EQ(lines[4], "Now in Critical Section ");
  EXPECT_EQ(lines[5], "Finding an unused Object ");
  EXPECT_EQ(lines[6], "Empty object at 1 located");
  EXPECT_TRUE(std::regex_match(
      lines[7],
      std::regex("KXCONN 1 Handle is [1-9][0-9]* Threadid is [1-9][0-9]* QM is TEST\\.QM ")))
      << lines[7];
  EXPECT_TRUE(std::regex_match(lines[8], std::regex("Releasing the Mutex 0x[0-9a-f]{8,} ")));
  EXPECT_EQ(lines[9], "Mutex Release rc 1 (F0 T1) ");
  EXPECT_EQ(lines[10], "Now left Critical Section ");
  EXPECT_EQ(lines[11], "Leaving ZOLKAconn ");
}

// The order in the script matters: ZOLKAINIT has to be registered again with RxFuncAdd before it
// can be called, and only after it runs does ZOLKACONN work by name.
TEST_F(Connect, AfterTermTheMutexIsGoneUntilInitRecreatesIt) {
  // ZOLKATERM removes the names; a direct call from C still reaches the
  // function, which finds the mutex destroyed.
  ScriptRun run = run_with_package(
      "call ZOLKATERM\n"
      "r = CALLC('ZOLKACONN', 'TEST.QM')\n"
      "call RxFuncAdd 'ZOLKAINIT', 'ZOLKA', 'ZOLKAINIT'\n"
      "call ZOLKAINIT\n"
      "again = ZOLKACONN('TEST.QM')\n");
  EXPECT_TRUE(std::regex_match(
      run.var("R"), std::regex("-96 0 0 ZOLKACONN Mutex [0-9]+ Acquisition failed rc 22 ")))
      << run.var("R");
  // Success here also shows that the connect refused for its mutex left no connection on the
  // thread.
  EXPECT_EQ(run.var("AGAIN").rfind("0 0 0 ZOLKACONN TEST.QM OK", 0), 0u) << run.var("AGAIN");
}

}  // namespace
}  // namespace zolka_test
