// Report messages, asked for through the package as a request/reply
// script does: each kind with each data option and the identifier options,
// under syncpoint, to a reply-to queue that does not exist, across a
// channel, and the report options a put refuses.  Every test runs on both
// stores.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "tests/harness/rexx_host.h"
#include "tests/harness/scratch_queue_manager.h"

namespace zolka_test {
namespace {

class Reports : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    const std::string unavailable = ScratchQueueManager::unavailable(GetParam());
    if (!unavailable.empty()) GTEST_SKIP() << unavailable;
    qm_ = std::make_unique<ScratchQueueManager>("TEST.QM", GetParam());
    qm_->define("REQUESTS");
    qm_->define("REPLIES");
  }
  std::unique_ptr<ScratchQueueManager> qm_;
};

// Opens REQUESTS as HREQ and REPLIES as HREP on queue manager qm (handle
// variables must not be tails of stems the package writes, such as REP).
std::string open_queues(const std::string& qm = "TEST.QM") {
  return "call ZOLKACONN '" + qm +
         "'\n"
         "call ZOLKAOPEN 'REQUESTS', KXOO_OUTPUT + KXOO_INPUT_SHARED + KXOO_BROWSE + "
         "KXOO_INQUIRE, 'HREQ', 'OD.'\n"
         "call ZOLKAOPEN 'REPLIES', KXOO_INPUT_SHARED + KXOO_INQUIRE, 'HREP', 'OD.'\n";
}

// Puts a request of 150 bytes on handle (HREQ), with the descriptor settings
// given in REXX; sets P to the result and SENT to the message identifier.
std::string put_request(const std::string& md, const std::string& handle = "HREQ") {
  return "drop M. MD. PMO. OMD.\n"
         "MD.RTOQ = 'REPLIES'; MD.FORM = 'KXSTR'; MD.CID = 'ORIGINAL-CORRELATION'\n" +
         md + "\nM.1 = copies('0123456789', 15); M.0 = length(M.1)\n" + "p = ZOLKAPUT(" + handle +
         ", 'M.', 'MD.', 'OMD.', 'PMO.', 'OPMO.')\n"
         "sent = OMD.MSGID; sentcid = OMD.CID; user = OMD.UID\n";
}

// Gets the next message of HREP into R. and RMD., waiting up to wait_ms; sets R.
std::string next_report(const std::string& wait_ms = "30000") {
  return "drop R. RGMD. RMD. RGMO.\n"
         "R.0 = 1000; RGMO.OPT = KXGMO_WAIT; RGMO.WAIT = " +
         wait_ms +
         "\n"
         "r = ZOLKAGET(HREP, 'R.', 'RGMD.', 'RMD.', 'RGMO.', 'ORGMO.')\n";
}

// Until the report comes, looks at REQUESTS from its start, which discards
// the request once it has expired; then gets the report as next_report does.
constexpr char kAwaitExpiration[] =
    "do tries = 1 to 600 until word(r, 1) = 0\n"
    "  drop B. BGMO.; B.0 = 1000; BGMO.OPT = KXGMO_BROWSE_FIRST\n"
    "  call ZOLKAGET HREQ, 'B.', 'BGMD.', 'OBGMD.', 'BGMO.', 'OBGMO.'\n"
    "  drop R. RGMD. RMD. RGMO.\n"
    "  R.0 = 1000; RGMO.OPT = KXGMO_WAIT; RGMO.WAIT = 50\n"
    "  r = ZOLKAGET(HREP, 'R.', 'RGMD.', 'RMD.', 'RGMO.', 'ORGMO.')\n"
    "end\n";

// Takes the request off REQUESTS, which confirms its delivery.
constexpr char kGetRequest[] =
    "drop G. GMD. GMO.; G.0 = 1000\n"
    "got = ZOLKAGET(HREQ, 'G.', 'GMD.', 'OGMD.', 'GMO.', 'OGMO.')\n";

// Takes what is left on REQUESTS, so that the next case starts afresh.
constexpr char kEmptyRequests[] =
    "do until word(e, 1) <> 0\n"
    "  drop G. GMD. GMO.; G.0 = 1000\n"
    "  e = ZOLKAGET(HREQ, 'G.', 'GMD.', 'OGMD.', 'GMO.', 'OGMO.')\n"
    "end\n";

constexpr char kData[] =
    "0123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890123"
    "456789012345678901234567890123456789012345678901234567890123456789";

TEST_P(Reports, EachKindWithEachDataOption) {
  struct Case {
    const char* options;  // report options, in REXX
    const char* then;     // what makes the queue manager report
    const char* feedback;
    std::size_t data_length;
  };
  const Case cases[] = {
      {"KXRO_COA", "", "KXFB_COA", 0},
      {"KXRO_COA_WITH_DATA", "", "KXFB_COA", 100},
      {"KXRO_COA_WITH_FULL_DATA", "", "KXFB_COA", 150},
      {"KXRO_COD", kGetRequest, "KXFB_COD", 0},
      {"KXRO_COD_WITH_DATA", kGetRequest, "KXFB_COD", 100},
      {"KXRO_COD_WITH_FULL_DATA", kGetRequest, "KXFB_COD", 150},
      {"KXRO_EXPIRATION", kAwaitExpiration, "KXFB_EXPIRATION", 0},
      {"KXRO_EXPIRATION_WITH_DATA", kAwaitExpiration, "KXFB_EXPIRATION", 100},
      {"KXRO_EXPIRATION_WITH_FULL_DATA", kAwaitExpiration, "KXFB_EXPIRATION", 150},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    const bool expires = std::string(c.then) == kAwaitExpiration;
    ScriptRun run = run_with_package(
        open_queues() +
        put_request(std::string("MD.REP = ") + c.options + (expires ? "; MD.EXP = 1" : "")) +
        c.then + (expires ? "" : next_report()) + "feedback = " + c.feedback +
        "; kind = KXMT_REPORT; qmgr = KXAT_QMGR\n"
        "call ZOLKAINQ HREP, KXIA_CURRENT_Q_DEPTH, 'LEFT'\n" +
        kEmptyRequests);
    ASSERT_EQ(run.var("P"), "0 0 0 ZOLKAPUT OK");
    ASSERT_EQ(run.var("R"), "0 0 0 ZOLKAGET OK");
    EXPECT_EQ(run.var("RMD.MSG"), run.var("KIND"));
    EXPECT_EQ(run.var("RMD.FBK"), run.var("FEEDBACK"));
    EXPECT_EQ(run.var("R.0"), std::to_string(c.data_length));
    EXPECT_EQ(run.var("R.1"), std::string(kData, c.data_length));
    EXPECT_EQ(run.var("RMD.FORM"), c.data_length > 0 ? "KXSTR" : "        ");
    // A new identifier, the request's as correlation identifier.
    EXPECT_NE(run.var("RMD.MSGID"), run.var("SENT"));
    EXPECT_EQ(run.var("RMD.CID"), run.var("SENT"));
    // From the queue manager, on behalf of the request's sender.
    EXPECT_EQ(run.var("RMD.PAT"), run.var("QMGR"));
    EXPECT_EQ(run.var("RMD.PAN"), "TEST.QM" + std::string(21, ' '));
    EXPECT_EQ(run.var("RMD.UID"), run.var("USER"));
    EXPECT_EQ(run.var("RMD.RTOQM"), "TEST.QM" + std::string(41, ' '));
    EXPECT_EQ(run.var("RMD.REP"), "0");
    EXPECT_EQ(run.var("RMD.EXP"), "4294967295");
    EXPECT_EQ(run.var("LEFT"), "0") << "one report each";
  }
}

TEST_P(Reports, IdentifierOptions) {
  struct Case {
    const char* options;
    bool passes_msg_id;
    bool passes_correl_id;
  };
  const Case cases[] = {
      {"KXRO_COA", false, false},
      {"KXRO_COA + KXRO_PASS_MSG_ID", true, false},
      {"KXRO_COA + KXRO_PASS_CORREL_ID", false, true},
      {"KXRO_COA + KXRO_PASS_MSG_ID + KXRO_PASS_CORREL_ID", true, true},
      {"KXRO_COD_WITH_DATA + KXRO_PASS_CORREL_ID", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    ScriptRun run =
        run_with_package(open_queues() + put_request(std::string("MD.REP = ") + c.options) +
                         kGetRequest + next_report());
    ASSERT_EQ(run.var("R"), "0 0 0 ZOLKAGET OK");
    ASSERT_EQ(run.var("SENTCID").substr(0, 20), "ORIGINAL-CORRELATION");
    if (c.passes_msg_id) {
      EXPECT_EQ(run.var("RMD.MSGID"), run.var("SENT"));
    } else {
      EXPECT_NE(run.var("RMD.MSGID"), run.var("SENT"));
    }
    EXPECT_EQ(run.var("RMD.CID"), c.passes_correl_id ? run.var("SENTCID") : run.var("SENT"));
  }
}

// Reports on work under syncpoint come with the commit and never after a
// backout; a browse confirms nothing.
TEST_P(Reports, UnderSyncpointOnlyOnCommit) {
  ScriptRun run = run_with_package(
      open_queues() + put_request("MD.REP = KXRO_COA; PMO.OPT = KXPMO_SYNCPOINT") +
      "call ZOLKAINQ HREP, KXIA_CURRENT_Q_DEPTH, 'PENDING'\n"
      "call ZOLKABACK\n"
      "call ZOLKAINQ HREP, KXIA_CURRENT_Q_DEPTH, 'BACKEDOUT'\n" +
      put_request("MD.REP = KXRO_COA; PMO.OPT = KXPMO_SYNCPOINT") +
      "call ZOLKACMIT\n"
      "call ZOLKAINQ HREP, KXIA_CURRENT_Q_DEPTH, 'COMMITTED'\n" +
      next_report() + "coa = RMD.FBK\n" + kEmptyRequests + put_request("MD.REP = KXRO_COD") +
      "drop G. GMD. GMO.; G.0 = 1000; GMO.OPT = KXGMO_BROWSE_FIRST\n"
      "browsed = ZOLKAGET(HREQ, 'G.', 'GMD.', 'OGMD.', 'GMO.', 'OGMO.')\n"
      "call ZOLKAINQ HREP, KXIA_CURRENT_Q_DEPTH, 'AFTERBROWSE'\n"
      "drop G. GMD. GMO.; G.0 = 1000; GMO.OPT = KXGMO_SYNCPOINT\n"
      "call ZOLKAGET HREQ, 'G.', 'GMD.', 'OGMD.', 'GMO.', 'OGMO.'\n"
      "call ZOLKAINQ HREP, KXIA_CURRENT_Q_DEPTH, 'GOTPENDING'\n"
      "call ZOLKABACK\n"
      "call ZOLKAINQ HREP, KXIA_CURRENT_Q_DEPTH, 'GETBACKEDOUT'\n"
      "drop G. GMD. GMO.; G.0 = 1000; GMO.OPT = KXGMO_SYNCPOINT\n"
      "call ZOLKAGET HREQ, 'G.', 'GMD.', 'OGMD.', 'GMO.', 'OGMO.'\n"
      "call ZOLKACMIT\n" +
      next_report() + "cod = RMD.FBK; cfeedback = KXFB_COA; dfeedback = KXFB_COD\n" +
      next_report("0"));
  EXPECT_EQ(run.var("PENDING"), "0");
  EXPECT_EQ(run.var("BACKEDOUT"), "0");
  EXPECT_EQ(run.var("COMMITTED"), "1");
  EXPECT_EQ(run.var("COA"), run.var("CFEEDBACK"));
  EXPECT_EQ(run.var("BROWSED"), "0 0 0 ZOLKAGET OK");
  EXPECT_EQ(run.var("AFTERBROWSE"), "0");
  EXPECT_EQ(run.var("GOTPENDING"), "0");
  EXPECT_EQ(run.var("GETBACKEDOUT"), "0");
  EXPECT_EQ(run.var("COD"), run.var("DFEEDBACK"));
  EXPECT_EQ(run.var("R"), "2033 2 2033 ZOLKAGET FAILED") << "no other report";
}

// A report that cannot reach its reply-to queue waits on the dead-letter
// queue behind a header that says why; a report is never reported on.
TEST_P(Reports, UndeliverableReportsAreDeadLetteredAndReportsAreNotReportedOn) {
  ScriptRun run = run_with_package(
      open_queues() +
      put_request("MD.REP = KXRO_COA_WITH_DATA + KXRO_COD; MD.RTOQ = 'NO.SUCH.QUEUE'") +
      "call ZOLKAOPEN 'KX.DEAD.LETTER.QUEUE', KXOO_INPUT_SHARED, 'DLQ', 'OD.'\n"
      "drop D. DGMD. DGMO.; D.0 = 1000\n"
      "d = ZOLKAGET(DLQ, 'D.', 'DGMD.', 'DMD.', 'DGMO.', 'DGMO2.')\n"
      "h = ZOLKAHXT('D.', 'HXT.')\n"
      "coa = KXFB_COA; report = KXMT_REPORT\n" +
      kEmptyRequests +
      put_request("MD.MSG = KXMT_REPORT; MD.FBK = KXFB_COD; MD.REP = KXRO_COA + KXRO_COD + "
                  "KXRO_EXCEPTION") +
      kGetRequest + "call ZOLKAINQ HREP, KXIA_CURRENT_Q_DEPTH, 'REPLIES'\n");
  EXPECT_EQ(run.var("P"), "0 0 0 ZOLKAPUT OK");
  ASSERT_EQ(run.var("D"), "0 0 0 ZOLKAGET OK");
  EXPECT_EQ(run.var("DMD.MSG"), run.var("REPORT"));
  EXPECT_EQ(run.var("DMD.FBK"), run.var("COA"));
  EXPECT_EQ(run.var("DMD.FORM"), "KXDEAD  ");
  ASSERT_EQ(run.var("H"), "0 0 0 ZOLKAHXT OK");
  EXPECT_EQ(run.var("HXT.REA"), "2085");  // KXRC_UNKNOWN_OBJECT_NAME
  EXPECT_EQ(run.var("HXT.DQN"), "NO.SUCH.QUEUE" + std::string(35, ' '));
  EXPECT_EQ(run.var("HXT.DQM"), "TEST.QM" + std::string(41, ' '));
  EXPECT_EQ(run.var("HXT.FORM"), "KXSTR");
  EXPECT_EQ(run.var("HXT.1"), std::string(kData, 100));
  EXPECT_EQ(run.var("GOT"), "0 0 0 ZOLKAGET OK");
  EXPECT_EQ(run.var("REPLIES"), "0") << "a report put by an application asks for nothing";
}

// Options this queue manager does not know are refused where the published
// masks say so and ignored with a warning elsewhere; reports need a
// reply-to queue.
TEST_P(Reports, ReportOptionsAPutRefuses) {
  qm_->define("OTHER.QM", {"--usage", "transmission"});
  qm_->define("FAR",
              {"--type", "remote", "--remote-queue", "REQUESTS", "--remote-qmgr", "OTHER.QM"});
  struct Case {
    const char* queue;
    const char* md;
    const char* result;
  };
  const Case cases[] = {
      {"REQUESTS", "MD.REP = KXRO_COA + KXRO_EXPIRATION_WITH_DATA + KXRO_DISCARD_MSG",
       "0 0 0 ZOLKAPUT OK"},
      {"REQUESTS", "MD.REP = 512", "2061 2 2061 ZOLKAPUT FAILED"},          // data without COA
      {"REQUESTS", "MD.REP = 2048 + 8192", "2061 2 2061 ZOLKAPUT FAILED"},  // full without data
      {"REQUESTS", "MD.REP = 262144", "2061 2 2061 ZOLKAPUT FAILED"},       // never accepted
      {"REQUESTS", "MD.REP = 268435456", "2061 2 2061 ZOLKAPUT FAILED"},
      {"REQUESTS", "MD.REP = 16384", "2061 2 2061 ZOLKAPUT FAILED"},  // only for elsewhere
      {"FAR", "MD.REP = 16384", "0 0 0 ZOLKAPUT OK"},
      {"REQUESTS", "MD.REP = 1", "2104 1 2104 ZOLKAPUT WARNING"},  // ignored
      {"REQUESTS", "MD.REP = 536870912 + KXRO_COD", "2104 1 2104 ZOLKAPUT WARNING"},
      {"REQUESTS", "MD.REP = KXRO_COD; drop MD.RTOQ", "2027 2 2027 ZOLKAPUT FAILED"},
      {"REQUESTS", "MD.REP = KXRO_PASS_MSG_ID + KXRO_DISCARD_MSG; drop MD.RTOQ",
       "0 0 0 ZOLKAPUT OK"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.md);
    ScriptRun run = run_with_package(
        "call ZOLKACONN 'TEST.QM'\n"
        "call ZOLKAOPEN '" +
        std::string(c.queue) + "', KXOO_OUTPUT, 'Q', 'OD.'\n" + put_request(c.md, "Q"));
    EXPECT_EQ(run.var("P"), c.result);
  }
  ScriptRun depth =
      run_with_package(open_queues() + "call ZOLKAINQ HREQ, KXIA_CURRENT_Q_DEPTH, 'REQUESTS'\n");
  EXPECT_EQ(depth.var("REQUESTS"), "4") << "refused puts put nothing";
}

// Across a channel the receiving queue manager confirms arrival, reports
// what it cannot deliver, and drops what asks to be dropped; the reports
// travel back over the channel the other way.
TEST_P(Reports, AcrossAChannel) {
  qm_->add_qmgr("FAR.QM");
  qm_->define("FAR.QM", {"--usage", "transmission"});
  qm_->define("REMOTE.REQUESTS",
              {"--type", "remote", "--remote-queue", "REQUESTS", "--remote-qmgr", "FAR.QM"});
  qm_->define("REMOTE.MISSING",
              {"--type", "remote", "--remote-queue", "MISSING", "--remote-qmgr", "FAR.QM"});
  qm_->kxqm_ok({"define", "FAR.QM", "REQUESTS"});
  qm_->kxqm_ok({"define", "FAR.QM", "TEST.QM", "--usage", "transmission"});

  ScriptRun sent = run_with_package(
      open_queues() +
      "call ZOLKAOPEN 'REMOTE.REQUESTS', KXOO_OUTPUT, 'OUT', 'OD.'\n"
      "call ZOLKAOPEN 'REMOTE.MISSING', KXOO_OUTPUT, 'LOST', 'OD.'\n" +
      put_request("MD.REP = KXRO_COA + KXRO_COD_WITH_DATA", "OUT") + "requestid = sent\n" +
      put_request("MD.REP = KXRO_EXCEPTION_WITH_DATA", "LOST") + "lostid = sent\n" +
      put_request("MD.REP = KXRO_EXCEPTION + KXRO_DISCARD_MSG", "LOST") + "droppedid = sent\n" +
      "call ZOLKADISC\n");
  ASSERT_EQ(sent.var("P"), "0 0 0 ZOLKAPUT OK");
  qm_->kxqm_ok({"channel", "TEST.QM", "FAR.QM", "FAR.QM"});

  ScriptRun far =
      run_with_package(open_queues("FAR.QM") + kGetRequest +
                       "call ZOLKAOPEN 'KX.DEAD.LETTER.QUEUE', KXOO_INQUIRE, 'DLQ', 'OD.'\n"
                       "call ZOLKAINQ DLQ, KXIA_CURRENT_Q_DEPTH, 'DEAD'\n"
                       "call ZOLKADISC\n");
  ASSERT_EQ(far.var("GOT"), "0 0 0 ZOLKAGET OK");
  EXPECT_EQ(far.var("DEAD"), "1") << "the lost request; the dropped one is gone";
  qm_->kxqm_ok({"channel", "FAR.QM", "TEST.QM", "TEST.QM"});

  // Four reports: arrival of the request, the two exceptions, delivery.
  ScriptRun back =
      run_with_package(open_queues() +
                       "coa = KXFB_COA; cod = KXFB_COD\n"
                       "do i = 1 to 4\n" +
                       next_report("0") +
                       "  res.i = r; fbk.i = RMD.FBK; cid.i = RMD.CID; pan.i = RMD.PAN\n"
                       "  len.i = R.0\n"
                       "end\n" +
                       next_report("0"));
  std::map<std::string, std::string> length_by_report;
  for (int i = 1; i <= 4; ++i) {
    const std::string n = std::to_string(i);
    ASSERT_EQ(back.var("RES." + n), "0 0 0 ZOLKAGET OK") << n;
    EXPECT_EQ(back.var("PAN." + n), "FAR.QM" + std::string(22, ' ')) << n;
    length_by_report[back.var("CID." + n) + "/" + back.var("FBK." + n)] = back.var("LEN." + n);
  }
  EXPECT_EQ(back.var("R"), "2033 2 2033 ZOLKAGET FAILED") << "no more";
  const std::string request = sent.var("REQUESTID");
  EXPECT_EQ(length_by_report[request + "/" + back.var("COA")], "0");
  EXPECT_EQ(length_by_report[request + "/" + back.var("COD")], "100");
  EXPECT_EQ(length_by_report[sent.var("LOSTID") + "/2085"], "100");
  EXPECT_EQ(length_by_report[sent.var("DROPPEDID") + "/2085"], "0");
}

INSTANTIATE_TEST_SUITE_P(Store, Reports, ::testing::Values("sqlite", "postgresql"));

}  // namespace
}  // namespace zolka_test
