// Putting, getting and browsing messages through the package.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <regex>
#include <thread>

#include "tests/harness/rexx_host.h"
#include "tests/harness/scratch_queue_manager.h"
#include "tests/harness/script_thread.h"

namespace zolka_test {
namespace {

// Runs REXX scripts against a queue manager that holds the queue Q1 and checks what the package's
// put, get and browse calls leave in the script's variables. A script is a string: kOpen connects
// and opens Q1, then put() and get() add the text for one call each, and a test reads the
// variables back from the ScriptRun. Tests about ownership, commit or waiting use ScriptThread
// instead, because connections, handles and units of work belong to a thread. The failure tables
// check one refused call per script, including that its output stems stay untouched.
class PutGet : public ::testing::Test {
 protected:
  // Runs before each test body, so Q1 exists by the time a script reaches the ZOLKAOPEN in kOpen.
  // GoogleTest builds a new fixture object, and so a new qm_, for each test.
  void SetUp() override { qm_.define("Q1"); }
  ScratchQueueManager qm_{"TEST.QM"};
};

// Connects and opens Q1 for everything a test needs, as handle H.
constexpr char kOpen[] =
    "call ZOLKACONN 'TEST.QM'\n"
    "call ZOLKAOPEN 'Q1', KXOO_OUTPUT + KXOO_INPUT_SHARED + KXOO_BROWSE + KXOO_INQUIRE + "
    "KXOO_SET, 'H', 'OD.'\n";

// Puts the text of the REXX expression `text` as one message.
std::string put(const std::string& text, const std::string& extra = "") {
  // The drop comes first so that no field of an earlier put in the same script carries over; extra
  // follows it, or its settings would be dropped too. OMD. is not dropped, so its fields stay
  // readable until the next put writes them. extra must end in a newline or semicolon, because the
  // assignment to M.1 follows it directly.
  return "drop M. MD. PMO.\n" + extra + "M.1 = " + text +
         "; M.0 = length(M.1)\n"
         "p = ZOLKAPUT(H, 'M.', 'MD.', 'OMD.', 'PMO.', 'OPMO.')\n";
}

// Gets one message into G. with a buffer of `size` bytes.
std::string get(const std::string& size, const std::string& extra = "") {
  // G.0 is the buffer size going in and the message length coming out, so it has to be set again
  // before every get. Dropping GMD. also clears a MSGID or CID that an earlier get selected by.
  // size is pasted in as a REXX expression, which lets a test pass "'  '" as well as "100".
  return "drop G. GMD. GMO.\n" + extra + "G.0 = " + size +
         "\n"
         "g = ZOLKAGET(H, 'G.', 'GMD.', 'OGMD.', 'GMO.', 'OGMO.')\n";
}

TEST_F(PutGet, BytesWithNulsRoundTripExactly) {
  ScriptRun run =
      run_with_package(std::string(kOpen) + put("'ab' || '00'x || 'cd' || 'ff00'x") + get("100"));
  // REXX folds variable names to upper case, so the script's p is read back as P. The simple
  // variable g and the stem G. are separate, so dropping G. leaves the last result in g.
  EXPECT_EQ(run.var("P"), "0 0 0 ZOLKAPUT OK");
  EXPECT_EQ(run.var("G"), "0 0 0 ZOLKAGET OK");
  EXPECT_EQ(run.var("G.0"), "7");
  // 2 + 1 + 2 + 2 bytes make 7. The explicit length is needed because a std::string built from the
  // literal alone would end at the first NUL, as "ab".
  EXPECT_EQ(run.var("G.1"), std::string("ab\0cd\xff\0", 7));
  EXPECT_EQ(run.var("OMD.MSGID").size(), 24u);
  EXPECT_EQ(run.var("OGMD.MSGID"), run.var("OMD.MSGID"));
  EXPECT_EQ(
      run.var("OMD.ZLIST"),
      "AID AOD AT BC CID CCSI ENC EXP FBK FORM MSG MSGID PAN PAT PD PER PRI PT REP RTOQ RTOQM "
      "UID");
  EXPECT_EQ(run.var("OPMO.ZLIST"), "CON IDC KDC OPT RQMN RQN TIME UDC");
  EXPECT_EQ(run.var("OGMO.ZLIST"), "OPT RQN WAIT");
  // regex_match has to match the whole value, so the put date must be exactly eight digits
  // beginning with 20.
  EXPECT_TRUE(std::regex_match(run.var("OMD.PD"), std::regex("20[0-9]{6}"))) << run.var("OMD.PD");
}

TEST_F(PutGet, TheZeroVariableLimitsThePut) {
  // M.0 decides how much of M.1 is sent: with 5 set against ten characters, only 01234 arrives.
  ScriptRun run = run_with_package(std::string(kOpen) +
                                   "M.1 = '0123456789'; M.0 = 5\n"
                                   "p = ZOLKAPUT(H, 'M.', 'MD.', 'OMD.', 'PMO.', 'OPMO.')\n" +
                                   get("100"));
  EXPECT_EQ(run.var("G.0"), "5");
  EXPECT_EQ(run.var("G.1"), "01234");
}

TEST_F(PutGet, LengthBeyondTheDataIsRefusedAndNothingIsPut) {
  ScriptRun run = run_with_package(std::string(kOpen) +
                                   "M.1 = 'abc'; M.0 = 4\n"
                                   "p = ZOLKAPUT(H, 'M.', 'MD.', 'OMD.', 'PMO.', 'OPMO.')\n"
                                   "call ZOLKAINQ H, KXIA_CURRENT_Q_DEPTH, 'DEPTH'\n");
  // The trailing blank is part of the result text, as it is in the other messages compared with
  // one here.
  EXPECT_EQ(run.var("P"), "-16 0 0 ZOLKAPUT Data length 4 exceeds the data (3 bytes) ");
  EXPECT_EQ(run.var("OMD.ZLIST"), "<unset>");
  EXPECT_EQ(run.var("DEPTH"), "0");
}

TEST_F(PutGet, UnsetLengthPutsAnEmptyMessage) {
  // Neither M.0 nor M.1 is assigned. REXX gives an unset variable its own name as value, so this
  // checks that the package takes an unset M.0 as length 0 and not as bad text.
  ScriptRun run = run_with_package(
      std::string(kOpen) + "p = ZOLKAPUT(H, 'M.', 'MD.', 'OMD.', 'PMO.', 'OPMO.')\n" + get("10"));
  EXPECT_EQ(run.var("P"), "0 0 0 ZOLKAPUT OK");
  EXPECT_EQ(run.var("G"), "0 0 0 ZOLKAGET OK");
  EXPECT_EQ(run.var("G.0"), "0");
  EXPECT_EQ(run.var("G.1"), "");
}

TEST_F(PutGet, ShortBufferReportsTruncationAndKeepsTheMessage) {
  // One 40-byte message meets three buffers: 10 bytes, a blank size that leaves no room for data,
  // and 100 bytes. Results are copied to other names after each try because the next get() drops
  // G. and sets g again. A refused get still reports the full length, 40, in G.0, so a script can
  // learn the size it needs.
  ScriptRun run = run_with_package(std::string(kOpen) + put("copies('x', 40)") + get("10") +
                                   "short = g; short0 = G.0; short1 = G.1\n" + get("'  '") +
                                   "none = g; none0 = G.0; none1 = G.1\n" + get("100"));
  EXPECT_EQ(run.var("SHORT"), "2080 2 2080 ZOLKAGET FAILED");
  EXPECT_EQ(run.var("SHORT0"), "40");
  EXPECT_EQ(run.var("SHORT1"), std::string(10, 'x'));
  EXPECT_EQ(run.var("NONE"), "2080 2 2080 ZOLKAGET FAILED");
  EXPECT_EQ(run.var("NONE0"), "40");
  EXPECT_EQ(run.var("NONE1"), "");
  EXPECT_EQ(run.var("G"), "0 0 0 ZOLKAGET OK");  // still there
  EXPECT_EQ(run.var("G.1"), std::string(40, 'x'));
}

TEST_F(PutGet, EmptyQueueWithoutWaitingStillWritesTheStems) {
  ScriptRun run = run_with_package(std::string(kOpen) + get("100"));
  EXPECT_EQ(run.var("G"), "2033 2 2033 ZOLKAGET FAILED");
  EXPECT_EQ(run.var("ZOLKA.RCMAP.2033"), "KXRC_NO_MSG_AVAILABLE");
  // A get that reaches the queue manager and fails there still fills its output stems, unlike one
  // refused for its arguments, which leaves them unset.
  EXPECT_EQ(run.var("G.0"), "0");
  EXPECT_EQ(run.var("G.1"), "");
  EXPECT_EQ(run.var("OGMD.ZLIST").substr(0, 3), "AID");
  EXPECT_EQ(run.var("OGMO.ZLIST"), "OPT RQN WAIT");
}

TEST_F(PutGet, BrowseStepsThroughTheQueueAndAcceptsTruncation) {
  // B.0 goes back to 10 on each pass because the browse replaces it with the message length; left
  // alone, it would be 30 after the second message. That message is cut to 10 bytes with warning
  // 2079, and the next browse moves on to the third, where a get with a short buffer fails with
  // 2080 and keeps its place. The fourth pass finds nothing more, and the depth is still 3.
  ScriptRun run = run_with_package(
      std::string(kOpen) + put("'first'") + put("copies('2', 30)") + put("'third'") +
      "B.0 = 10\n"
      "do i = 1 to 4\n"
      "  r.i = ZOLKABROWSE(H, 'B.'); len.i = B.0; data.i = B.1; B.0 = 10\n"
      "end\n"
      "call ZOLKAINQ H, KXIA_CURRENT_Q_DEPTH, 'DEPTH'\n");
  EXPECT_EQ(run.var("R.1"), "0 0 0 ZOLKABROWSE OK");
  EXPECT_EQ(run.var("DATA.1"), "first");
  EXPECT_EQ(run.var("R.2"), "2079 1 2079 ZOLKABROWSE WARNING");
  EXPECT_EQ(run.var("LEN.2"), "30");
  EXPECT_EQ(run.var("DATA.2"), std::string(10, '2'));
  EXPECT_EQ(run.var("R.3"), "0 0 0 ZOLKABROWSE OK");
  EXPECT_EQ(run.var("DATA.3"), "third");
  EXPECT_EQ(run.var("R.4"), "2033 2 2033 ZOLKABROWSE FAILED");
  EXPECT_EQ(run.var("DEPTH"), "3");
}

TEST_F(PutGet, GetSelectsByMsgIdAndCorrelIdHandedBack) {
  // id1 and cid2 are copied at once because the next put overwrites OMD.
  ScriptRun run = run_with_package(std::string(kOpen) + put("'one'") + "id1 = OMD.MSGID\n" +
                                   put("'two'", "MD.CID = 'corr-two'\n") + "cid2 = OMD.CID\n" +
                                   put("'three'") + get("100", "GMD.MSGID = id1\n") +
                                   "bymsgid = G.1\n" + get("100", "GMD.CID = cid2\n") +
                                   "bycorrelid = G.1\n" + get("100") + "rest = G.1\n");
  EXPECT_EQ(run.var("BYMSGID"), "one");
  EXPECT_EQ(run.var("BYCORRELID"), "two");
  // The correlation identifier is 24 bytes: the 8 given are padded with 16 NULs. The padded value
  // is what the later get selects by.
  EXPECT_EQ(run.var("CID2"), std::string("corr-two") + std::string(16, '\0'));
  EXPECT_EQ(run.var("REST"), "three");
}

TEST_F(PutGet, SyncpointGetBackedOutComesBackWithBackoutCount) {
  // The put is outside syncpoint, so the backout undoes only the get. The first result is kept in
  // first because the second get sets g again.
  ScriptRun run = run_with_package(std::string(kOpen) + put("'keep me'") +
                                   get("100", "GMO.OPT = KXGMO_SYNCPOINT\n") + "first = g\n" +
                                   "b = ZOLKABACK()\n" + get("100") + "bc = OGMD.BC\n");
  EXPECT_EQ(run.var("FIRST"), "0 0 0 ZOLKAGET OK");
  EXPECT_EQ(run.var("B"), "0 0 0 ZOLKABACK OK");
  EXPECT_EQ(run.var("G.1"), "keep me");
  EXPECT_EQ(run.var("BC"), "1");
}

TEST_F(PutGet, SyncpointPutIsVisibleToOthersOnlyAfterCommit) {
  ScriptThread producer;
  ScriptThread consumer;
  // The script ends without a commit, yet the unit of work stays open on the producer's thread.
  // The commit therefore has to run on that same ScriptThread.
  producer.run(std::string(kOpen) + put("'pending'", "PMO.OPT = KXPMO_SYNCPOINT\n"));
  ScriptRun before = consumer.run(std::string(kOpen) + get("100"));
  EXPECT_EQ(before.var("G"), "2033 2 2033 ZOLKAGET FAILED");
  ScriptRun commit = producer.run("c = ZOLKACMIT()\n");
  EXPECT_EQ(commit.var("C"), "0 0 0 ZOLKACMIT OK");
  // A new script on the same thread: the handle is still the thread's.
  ScriptRun after = consumer.run("H = " + before.var("H") + "\n" + get("100"));
  EXPECT_EQ(after.var("G"), "0 0 0 ZOLKAGET OK");
  EXPECT_EQ(after.var("G.1"), "pending");
}

TEST_F(PutGet, WaitingGetIsWokenByAPutFromAnotherThread) {
  ScriptThread waiter;
  ScriptThread producer;
  // Both threads connect and open before the clock starts, so only the wait is timed. The handle
  // is passed on as text because a new script does not inherit the variables of the last one.
  const std::string waiter_handle = waiter.run(kOpen).var("H");
  const std::string producer_handle = producer.run(kOpen).var("H");
  auto start = std::chrono::steady_clock::now();
  std::future<ScriptRun> waiting = waiter.start(
      "H = " + waiter_handle + "\n" + get("100", "GMO.OPT = KXGMO_WAIT; GMO.WAIT = 20000\n"));
  // Gives the get time to begin waiting. A message put earlier would be found at once, and the
  // wake-up would go untested.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  producer.run("H = " + producer_handle + "\n" + put("'wake up'"));
  ScriptRun got = waiting.get();
  auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(got.var("G"), "0 0 0 ZOLKAGET OK");
  EXPECT_EQ(got.var("G.1"), "wake up");
  EXPECT_EQ(got.var("OGMO.WAIT"), "20000");
  // Half of the 20000 ms wait, so a get that noticed the message only when its wait ran out would
  // fail here.
  EXPECT_LT(elapsed, std::chrono::seconds(10));
}

// Each argument has two codes, one for left out and one for empty: -2 and -3 for the handle, up to
// -12 and -13 for the last stem. Handle checks come after: 0 and 101 are out of range, while 7 is
// in range but not open. CALLC with '<omit>' leaves out the last argument while the call still
// counts as having six, so it gives -12 and not -1.
TEST_F(PutGet, PutFailuresInCheckingOrder) {
  struct Case {
    const char* call;
    const char* expected;
  } cases[] = {
      {"ZOLKAPUT(H, 'M.', 'MD.', 'OMD.', 'PMO.')", "-1 0 0 ZOLKAPUT Bad number of parms"},
      {"ZOLKAPUT(, 'M.', 'MD.', 'OMD.', 'PMO.', 'OPMO.')", "-2 0 0 ZOLKAPUT Null handle"},
      {"ZOLKAPUT('', 'M.', 'MD.', 'OMD.', 'PMO.', 'OPMO.')", "-3 0 0 ZOLKAPUT Zero data handle"},
      {"ZOLKAPUT(H, , 'MD.', 'OMD.', 'PMO.', 'OPMO.')", "-4 0 0 ZOLKAPUT Null data stem var"},
      {"ZOLKAPUT(H, '', 'MD.', 'OMD.', 'PMO.', 'OPMO.')", "-5 0 0 ZOLKAPUT Zero data stem var"},
      {"ZOLKAPUT(H, 'M.', , 'OMD.', 'PMO.', 'OPMO.')", "-6 0 0 ZOLKAPUT Null Input MsgDesc"},
      {"ZOLKAPUT(H, 'M.', '', 'OMD.', 'PMO.', 'OPMO.')",
       "-7 0 0 ZOLKAPUT Zero length Input MsgDesc"},
      {"ZOLKAPUT(H, 'M.', 'MD.', , 'PMO.', 'OPMO.')", "-8 0 0 ZOLKAPUT Null Output MsgDesc"},
      {"ZOLKAPUT(H, 'M.', 'MD.', '', 'PMO.', 'OPMO.')",
       "-9 0 0 ZOLKAPUT Zero length Output MsgDesc"},
      {"ZOLKAPUT(H, 'M.', 'MD.', 'OMD.', , 'OPMO.')", "-10 0 0 ZOLKAPUT Null input PMO"},
      {"ZOLKAPUT(H, 'M.', 'MD.', 'OMD.', '', 'OPMO.')", "-11 0 0 ZOLKAPUT Zero length input PMO"},
      {"CALLC('ZOLKAPUT', H, 'M.', 'MD.', 'OMD.', 'PMO.', '<omit>')",
       "-12 0 0 ZOLKAPUT Null output PMO"},
      {"ZOLKAPUT(H, 'M.', 'MD.', 'OMD.', 'PMO.', '')", "-13 0 0 ZOLKAPUT Zero length output PMO"},
      {"ZOLKAPUT(0, 'M.', 'MD.', 'OMD.', 'PMO.', 'OPMO.')", "-14 0 0 ZOLKAPUT Handle out of range"},
      {"ZOLKAPUT(101, 'M.', 'MD.', 'OMD.', 'PMO.', 'OPMO.')",
       "-14 0 0 ZOLKAPUT Handle out of range"},
      {"ZOLKAPUT(7, 'M.', 'MD.', 'OMD.', 'PMO.', 'OPMO.')", "-15 0 0 ZOLKAPUT Invalid handle"},
  };
  for (const Case& c : cases) {
    // Every pass connects anew through kOpen, so the script disconnects at its end.
    ScriptRun run = run_with_package(std::string(kOpen) + "M.1 = 'x'; M.0 = 1\nr = " + c.call +
                                     "\ncall ZOLKADISC\n");
    EXPECT_EQ(run.var("R"), c.expected) << c.call;
    EXPECT_EQ(run.var("OMD.ZLIST"), "<unset>") << c.call;
    EXPECT_EQ(run.var("OPMO.ZLIST"), "<unset>") << c.call;
  }
}

TEST_F(PutGet, InvalidHandleIsFoundAfterTheStemsWereRead) {
  ScriptRun run = run_with_package(std::string(kOpen) +
                                       "M.1 = 'x'; M.0 = 1\n"
                                       "ZOLKATRACE = 'PUT MMD MPO GV'\n"
                                       "r = ZOLKAPUT(7, 'M.', 'MD.', 'OMD.', 'PMO.', 'OPMO.')\n",
                                   true);
  EXPECT_EQ(run.var("R"), "-15 0 0 ZOLKAPUT Invalid handle");
  const std::string out = run.output;
  // These trace lines show that the descriptor, the options and the data were all read before the
  // handle was refused. The line after them shows that storage was released on this failure path,
  // and the missing Maxdatalen line that the call stopped before that point.
  EXPECT_NE(out.find("Leaving make_md_from_stem "), std::string::npos);
  EXPECT_NE(out.find("Leaving make_po_from_stem "), std::string::npos);
  EXPECT_NE(out.find("Leaving get_var1 "), std::string::npos);
  EXPECT_NE(out.find("Freemaining RC = 0"), std::string::npos);
  EXPECT_EQ(out.find("PUT Maxdatalen"), std::string::npos);
}

// The get codes match those of the put. A browse takes only a handle and a stem, so its handle
// checks follow sooner, as -6 and -7 in place of -14 and -15.
TEST_F(PutGet, GetAndBrowseFailuresInCheckingOrder) {
  struct Case {
    const char* call;
    const char* expected;
  } cases[] = {
      {"ZOLKAGET(H, 'G.', 'GMD.', 'OGMD.', 'GMO.')", "-1 0 0 ZOLKAGET Bad number of parms"},
      {"ZOLKAGET(H, 'G.', 'GMD.', 'OGMD.', , 'OGMO.')", "-10 0 0 ZOLKAGET Null input GMO"},
      {"CALLC('ZOLKAGET', H, 'G.', 'GMD.', 'OGMD.', 'GMO.', '<omit>')",
       "-12 0 0 ZOLKAGET Null output GMO"},
      {"ZOLKAGET(H, 'G.', 'GMD.', 'OGMD.', 'GMO.', '')", "-13 0 0 ZOLKAGET Zero length output GMO"},
      {"ZOLKAGET(-1, 'G.', 'GMD.', 'OGMD.', 'GMO.', 'OGMO.')",
       "-14 0 0 ZOLKAGET Handle out of range"},
      {"ZOLKAGET(9, 'G.', 'GMD.', 'OGMD.', 'GMO.', 'OGMO.')", "-15 0 0 ZOLKAGET Invalid handle"},
      {"ZOLKABROWSE(H)", "-1 0 0 ZOLKABROWSE Bad number of parms"},
      {"ZOLKABROWSE(, 'G.')", "-2 0 0 ZOLKABROWSE Null handle"},
      {"ZOLKABROWSE('', 'G.')", "-3 0 0 ZOLKABROWSE Zero data handle"},
      {"CALLC('ZOLKABROWSE', H, '<omit>')", "-4 0 0 ZOLKABROWSE Null data stem var"},
      {"ZOLKABROWSE(H, '')", "-5 0 0 ZOLKABROWSE Zero data stem var"},
      {"ZOLKABROWSE(200, 'G.')", "-6 0 0 ZOLKABROWSE Handle out of range"},
      {"ZOLKABROWSE(2, 'G.')", "-7 0 0 ZOLKABROWSE Invalid handle"},
  };
  for (const Case& c : cases) {
    ScriptRun run =
        run_with_package(std::string(kOpen) + "G.0 = 10\nr = " + c.call + "\ncall ZOLKADISC\n");
    EXPECT_EQ(run.var("R"), c.expected) << c.call;
    // G.0 keeps the size the script set, so a refused call can be repeated without setting it
    // again.
    EXPECT_EQ(run.var("G.0"), "10") << c.call;
    EXPECT_EQ(run.var("G.1"), "<unset>") << c.call;
  }
  ScriptThread fresh;
  ScriptRun unconnected = fresh.run("r = ZOLKABROWSE(1, 'G.')\n");
  EXPECT_EQ(unconnected.var("R"), "-98 0 0 ZOLKABROWSE Not Connected to a QM");
}

TEST_F(PutGet, HandleOfAnotherThreadIsRefusedForEveryObjectFunction) {
  ScriptThread owner;
  ScriptThread intruder;
  owner.run(kOpen);
  // The intruder connects first, or the calls would end in -98 for want of a connection. The
  // literal 1 is the handle the owner got for its first open, and the owner's ScriptThread stays
  // in scope so that the handle remains in use.
  ScriptRun run = intruder.run(
      "call ZOLKACONN 'TEST.QM'\n"
      "M.0 = 0; G.0 = 0\n"
      "p = ZOLKAPUT(1, 'M.', 'MD.', 'OMD.', 'PMO.', 'OPMO.')\n"
      "g = ZOLKAGET(1, 'G.', 'GMD.', 'OGMD.', 'GMO.', 'OGMO.')\n"
      "b = ZOLKABROWSE(1, 'G.')\n"
      "i = ZOLKAINQ(1, KXIA_CURRENT_Q_DEPTH, 'D')\n"
      "s = ZOLKASET(1, KXIA_INHIBIT_PUT, 1)\n");
  EXPECT_EQ(run.var("P"), "-97 0 0 ZOLKAPUT Handle not owned by current thread ");
  EXPECT_EQ(run.var("G"), "-97 0 0 ZOLKAGET Handle not owned by current thread ");
  EXPECT_EQ(run.var("B"), "-97 0 0 ZOLKABROWSE Handle not owned by current thread ");
  EXPECT_EQ(run.var("I"), "-97 0 0 ZOLKAINQ Handle not owned by current thread ");
  EXPECT_EQ(run.var("S"), "-97 0 0 ZOLKASET Handle not owned by current thread ");
}

TEST_F(PutGet, BufferThatCannotBeAllocatedIsReported) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "address space limits do not mix with a sanitizer's shadow memory";
#endif
  rlimit limit{};
  getrlimit(RLIMIT_AS, &limit);
  rlimit tight = limit;
  // The cast comes before the shift because 3 << 30 does not fit in a 32-bit int. The limit is
  // 3221225472 bytes, below the 4000000000 asked for by the browse. Only the soft limit is
  // lowered, since an unprivileged process could not raise the hard one again.
  tight.rlim_cur = static_cast<rlim_t>(3) << 30;  // 3 GiB of address space
  ASSERT_EQ(setrlimit(RLIMIT_AS, &tight), 0);
  ScriptRun run = run_with_package(std::string(kOpen) +
                                   "G.0 = -1\n"
                                   "g = ZOLKAGET(H, 'G.', 'GMD.', 'OGMD.', 'GMO.', 'OGMO.')\n"
                                   "B.0 = 4000000000\n"
                                   "b = ZOLKABROWSE(H, 'B.')\n");
  // The limit applies to the whole process, so it is put back before anything else runs, or later
  // tests would inherit it.
  setrlimit(RLIMIT_AS, &limit);
  // A size of -1 must end as a failed allocation and not pass as an empty buffer. The codes, -16
  // for get and -8 for browse, come right after each call's invalid-handle code.
  EXPECT_EQ(run.var("G"), "-16 0 0 ZOLKAGET DosAllocMem failure, RC(12) ");
  EXPECT_EQ(run.var("B"), "-8 0 0 ZOLKABROWSE DosAllocMem failure, RC(12) ");
  EXPECT_EQ(run.var("OGMD.ZLIST"), "<unset>");
}

}  // namespace
}  // namespace zolka_test
