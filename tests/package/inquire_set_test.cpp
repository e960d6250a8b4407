// Inquiring and setting attributes of open objects by selector.
#include <gtest/gtest.h>

#include "tests/harness/rexx_host.h"
#include "tests/harness/scratch_queue_manager.h"

namespace zolka_test {
namespace {

// Opens a queue of a scratch queue manager from Rexx scripts, reads and changes its attributes by
// selector, and compares result lines and output variables. Q1 is defined afresh for each test
// with a maximum depth of 7. Scripts start with kOpen, which connects and leaves the handle in H,
// unless they need other open options or another queue. Variables are read once the script has
// ended, and one test also asks the kxqm command for its view of the same queue.
class InquireSet : public ::testing::Test {
 protected:
  void SetUp() override { qm_.define("Q1", {"--max-depth", "7"}); }
  ScratchQueueManager qm_{"TEST.QM"};
};

// Output is needed for the puts, inquire and set for the calls under test; without the last two
// the queue manager answers 2038 and 2040, as NotOpenForInquire checks.
constexpr char kOpen[] =
    "call ZOLKACONN 'TEST.QM'\n"
    "call ZOLKAOPEN 'Q1', KXOO_OUTPUT + KXOO_INQUIRE + KXOO_SET, 'H', 'OD.'\n";

TEST_F(InquireSet, IntegerAndCharacterAttributes) {
  // The one message put beforehand makes the depth 1, while 7 is the maximum given in SetUp, so
  // the two selectors cannot be mixed up unnoticed.
  ScriptRun run = run_with_package(std::string(kOpen) +
                                   "M.1 = 'x'; M.0 = 1\n"
                                   "call ZOLKAPUT H, 'M.', 'MD.', 'OMD.', 'PMO.', 'OPMO.'\n"
                                   "d = ZOLKAINQ(H, KXIA_CURRENT_Q_DEPTH, 'DEPTH')\n"
                                   "m = ZOLKAINQ(H, KXIA_MAX_Q_DEPTH, 'MAX')\n"
                                   "n = ZOLKAINQ(H, KXCA_Q_NAME, 'NAME')\n");
  EXPECT_EQ(run.var("D"), "0 0 0 ZOLKAINQ OK");
  EXPECT_EQ(run.var("DEPTH"), "1");
  EXPECT_EQ(run.var("MAX"), "7");
  EXPECT_EQ(run.var("N"), "0 0 0 ZOLKAINQ OK");
  // Character attributes arrive at full width, blanks included: 2 characters of name and 46 blanks
  // make 48.
  EXPECT_EQ(run.var("NAME"), "Q1" + std::string(46, ' '));
}

// A message got under syncpoint leaves room that a put may take; backed
// out, it comes back all the same, and the queue is over its maximum.  The
// depth is reported as it is, and puts are refused until it falls again.
TEST_F(InquireSet, ABackoutMayLeaveAQueueAboveItsMaximumDepthAndItIsReportedSo) {
  // With room for two, the two puts fill the queue. The uncommitted get brings the depth to 1, the
  // third put raises it to 2, and the backout returns the message that was got, which makes 3.
  qm_.define("SMALL", {"--max-depth", "2"});
  ScriptRun run = run_with_package(
      "call ZOLKACONN 'TEST.QM'\n"
      "call ZOLKAOPEN 'SMALL', KXOO_OUTPUT + KXOO_INPUT_SHARED + KXOO_INQUIRE, 'H', 'OD.'\n"
      "M.1 = 'x'; M.0 = 1\n"
      "call ZOLKAPUT H, 'M.', 'MD.', 'OMD.', 'PMO.', 'OPMO.'\n"
      "call ZOLKAPUT H, 'M.', 'MD.', 'OMD.', 'PMO.', 'OPMO.'\n"
      "G.0 = 10; GMO.OPT = KXGMO_SYNCPOINT\n"
      "call ZOLKAGET H, 'G.', 'GMD.', 'OGMD.', 'GMO.', 'OGMO.'\n"
      "p = ZOLKAPUT(H, 'M.', 'MD.', 'OMD.', 'PMO.', 'OPMO.')\n"
      "b = ZOLKABACK()\n"
      "call ZOLKAINQ H, KXIA_CURRENT_Q_DEPTH, 'DEPTH'\n"
      "full = ZOLKAPUT(H, 'M.', 'MD.', 'OMD.', 'PMO.', 'OPMO.')\n"
      "call ZOLKADISC\n");
  EXPECT_EQ(run.var("P"), "0 0 0 ZOLKAPUT OK");
  EXPECT_EQ(run.var("B"), "0 0 0 ZOLKABACK OK");
  EXPECT_EQ(run.var("DEPTH"), "3");
  // The backout does not fail for lack of room, but the next put does, as 3 is already above 2.
  EXPECT_EQ(run.var("FULL"), "2053 2 2053 ZOLKAPUT FAILED");
  std::string shown;
  ASSERT_EQ(qm_.kxqm({"show", "TEST.QM", "SMALL", "--json"}, &shown), 0) << shown;
  EXPECT_NE(shown.find("\"depth\": 3,"), std::string::npos) << shown;
  ASSERT_EQ(qm_.kxqm({"watch", "TEST.QM", "--count", "1", "--queues", "SMALL"}, &shown), 0)
      << shown;
  // Three messages of two allowed are 150%; the bar stops at its ten marks while the figure goes
  // on.
  EXPECT_NE(shown.find("[##########] 150%"), std::string::npos) << shown;
}

TEST_F(InquireSet, InhibitPutThroughSetThenPutFails) {
  // The put uses the handle that was open before the attribute changed, so the inhibition must
  // also hold for handles already open.
  ScriptRun run = run_with_package(std::string(kOpen) +
                                   "s = ZOLKASET(H, KXIA_INHIBIT_PUT, KXQA_PUT_INHIBITED)\n"
                                   "call ZOLKAINQ H, KXIA_INHIBIT_PUT, 'INHIBITED'\n"
                                   "M.1 = 'x'; M.0 = 1\n"
                                   "p = ZOLKAPUT(H, 'M.', 'MD.', 'OMD.', 'PMO.', 'OPMO.')\n");
  EXPECT_EQ(run.var("S"), "0 0 0 ZOLKASET OK");
  EXPECT_EQ(run.var("INHIBITED"), "1");
  EXPECT_EQ(run.var("P"), "2051 2 2051 ZOLKAPUT FAILED");
  EXPECT_EQ(run.var("OMD.ZLIST").substr(0, 3), "AID");  // written after a failed put too
}

TEST_F(InquireSet, TriggerDataIsSentAsSixtyFourBytes) {
  // Ten characters come back as a field of 64, and 70 are cut to 64 without an error. What fills
  // the short value is left unchecked.
  ScriptRun run = run_with_package(std::string(kOpen) +
                                   "s = ZOLKASET(H, KXCA_TRIGGER_DATA, 'ten chars!')\n"
                                   "call ZOLKAINQ H, KXCA_TRIGGER_DATA, 'TD'\n"
                                   "l = ZOLKASET(H, KXCA_TRIGGER_DATA, copies('z', 70))\n"
                                   "call ZOLKAINQ H, KXCA_TRIGGER_DATA, 'TD2'\n");
  EXPECT_EQ(run.var("S"), "0 0 0 ZOLKASET OK");
  ASSERT_EQ(run.var("TD").size(), 64u);
  EXPECT_EQ(run.var("TD").substr(0, 10), "ten chars!");
  EXPECT_EQ(run.var("TD2"), std::string(64, 'z'));
}

TEST_F(InquireSet, SelectorAndHandleChecks) {
  // The rows also fix the order of checks: handle 5 is not open, yet with selector 2026 the answer
  // is -9, because the selector's range is checked before the handle. Text such as 'abc' is
  // treated like selector 0. Handle 0 is out of range (-10), while 5 is a possible number with
  // nothing open (-11). An unknown character selector inside the range gives -12 from ZOLKAINQ and
  // -13 from ZOLKASET.
  struct Case {
    const char* call;
    const char* expected;
  } cases[] = {
      {"ZOLKAINQ(H, 3)", "-1 0 0 ZOLKAINQ Bad number of parms"},
      {"ZOLKAINQ(, 3, 'V')", "-2 0 0 ZOLKAINQ Null handle"},
      {"ZOLKAINQ(H, '', 'V')", "-5 0 0 ZOLKAINQ Zero data input attr"},
      {"CALLC('ZOLKAINQ', H, 3, '<omit>')", "-6 0 0 ZOLKAINQ Null output attr"},
      {"ZOLKAINQ(H, 3, '')", "-7 0 0 ZOLKAINQ Zero length output attr"},
      {"ZOLKAINQ(H, 0, 'V')", "-8 0 0 ZOLKAINQ No attribute supplied"},
      {"ZOLKAINQ(H, 'abc', 'V')", "-8 0 0 ZOLKAINQ No attribute supplied"},
      {"ZOLKAINQ(H, 55, 'V')", "-9 0 0 ZOLKAINQ Attribute out of valid range"},
      {"ZOLKAINQ(H, 2026, 'V')", "-9 0 0 ZOLKAINQ Attribute out of valid range"},
      {"ZOLKAINQ(0, 3, 'V')", "-10 0 0 ZOLKAINQ Handle out of range"},
      {"ZOLKAINQ(5, 3, 'V')", "-11 0 0 ZOLKAINQ Invalid handle"},
      {"ZOLKAINQ(5, 2026, 'V')", "-9 0 0 ZOLKAINQ Attribute out of valid range"},
      {"ZOLKAINQ(H, 2009, 'V')", "-12 0 0 ZOLKAINQ Invalid Char Attribute"},
      {"ZOLKAINQ(H, 3526, 'V')", "-12 0 0 ZOLKAINQ Invalid Char Attribute"},
      {"ZOLKASET(H, 10)", "-1 0 0 ZOLKASET Bad number of parms"},
      {"ZOLKASET(H, , 1)", "-4 0 0 ZOLKASET Null data attribute"},
      {"ZOLKASET(H, 10, '')", "-7 0 0 ZOLKASET Zero length setting"},
      {"ZOLKASET(H, 0, 1)", "-8 0 0 ZOLKASET No attribute supplied"},
      {"ZOLKASET(H, 4001, 1)", "-9 0 0 ZOLKASET Attribute out of valid range"},
      {"ZOLKASET(H, 2016, 'X')", "-13 0 0 ZOLKASET Invalid Char Attribute"},
      {"ZOLKASET(100, 10, 1)", "-11 0 0 ZOLKASET Invalid handle"},
  };
  for (const Case& c : cases) {
    // Each case ends by disconnecting, so that the next one connects and opens anew.
    ScriptRun run = run_with_package(std::string(kOpen) + "r = " + c.call + "\ncall ZOLKADISC\n");
    EXPECT_EQ(run.var("R"), c.expected) << c.call;
    // A call refused by these checks must leave the output variable untouched.
    EXPECT_EQ(run.var("V"), "<unset>") << c.call;
  }
}

TEST_F(InquireSet, SelectorTheQueueManagerRejectsStillSetsTheOutput) {
  // These selectors pass the package's own checks and fail only in the queue manager. The output
  // is then written all the same, as 0 for an integer and as 20 zero bytes for the channel name,
  // unlike after a refusal by the package.
  ScriptRun run = run_with_package(std::string(kOpen) +
                                   "s = ZOLKASET(H, 55, 1)\n"
                                   "i = ZOLKAINQ(H, KXIACH_BATCH_SIZE, 'V')\n"
                                   "c = ZOLKAINQ(H, KXCACH_CHANNEL_NAME, 'CHANNEL')\n");
  // Only the form of the line is fixed here: it must not begin with 0 0 0 and must end in FAILED,
  // whatever the reason code.
  EXPECT_NE(run.var("S").rfind("0 0 0", 0), 0u) << run.var("S");
  EXPECT_EQ(run.var("S").substr(run.var("S").size() - 6), "FAILED");
  EXPECT_EQ(run.var("V"), "0");
  EXPECT_EQ(run.var("CHANNEL"), std::string(20, '\0'));
}

TEST_F(InquireSet, NotOpenForInquire) {
  ScriptRun run = run_with_package(
      "call ZOLKACONN 'TEST.QM'\n"
      "call ZOLKAOPEN 'Q1', KXOO_OUTPUT, 'H', 'OD.'\n"
      "r = ZOLKAINQ(H, KXIA_CURRENT_Q_DEPTH, 'V')\n"
      "s = ZOLKASET(H, KXIA_INHIBIT_GET, 1)\n");
  EXPECT_EQ(run.var("R"), "2038 2 2038 ZOLKAINQ FAILED");
  EXPECT_EQ(run.var("S"), "2040 2 2040 ZOLKASET FAILED");
}

}  // namespace
}  // namespace zolka_test
