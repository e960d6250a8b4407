// Events of queues that the queue manager sends and ZOLKAEVENT lays out:
// an alias queue whose base is missing or of the wrong type, and a queue
// whose messages wait longer than its service interval.  Both stores.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/harness/rexx_host.h"
#include "tests/harness/scratch_queue_manager.h"
#include "tests/harness/script_thread.h"

namespace zolka_test {
namespace {

class QueueEvents : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    const std::string unavailable = ScratchQueueManager::unavailable(GetParam());
    if (!unavailable.empty()) GTEST_SKIP() << unavailable;
    qm_ = std::make_unique<ScratchQueueManager>("TEST.QM", GetParam());
  }
  std::unique_ptr<ScratchQueueManager> qm_;
};

std::string padded(const std::string& name, std::size_t width = 48) {
  return name + std::string(width - name.size(), ' ');
}

// Gets the next event of the queue opened as EV into E., waiting up to
// wait_ms, and lays it out in the stem out.
std::string next_event(const std::string& out, const std::string& wait_ms) {
  return "drop E. EGMD. EGMO.; E.0 = 4000; EGMO.OPT = KXGMO_WAIT; EGMO.WAIT = " + wait_ms +
         "\n"
         "got" +
         out + " = ZOLKAGET(EV, 'E.', 'EGMD.', 'EMD.', 'EGMO.', 'OEGMO.')\n" + "laid" + out +
         " = ZOLKAEVENT('E.', '" + out + ".')\n";
}

TEST_P(QueueEvents, AliasWhoseBaseIsMissingOrCannotBeABase) {
  qm_->kxqm_ok({"alter-qmgr", "TEST.QM", "--local-events", "enabled"});
  // kxqm keeps an alias's base while the alias stands for it, but a
  // temporary dynamic base goes when the script that made it closes it,
  // and a model may then be defined under its name.
  qm_->define("DYN.MODEL", {"--type", "model"});
  ScriptThread maker;
  ScriptRun made = maker.run(
      "call ZOLKACONN 'TEST.QM'\n"
      "m = ZOLKAOPEN('DYN.MODEL', KXOO_INPUT_SHARED, 'HDYN', 'OD.')\n"
      "base = strip(OD.ON)\n");
  ASSERT_EQ(made.var("M"), "0 0 0 ZOLKAOPEN OK");
  const std::string base = made.var("BASE");
  qm_->define("AL", {"--type", "alias", "--base", base});
  maker.run("HDYN = " + made.var("HDYN") + "; call ZOLKACLOSE HDYN, KXCO_NONE\n");
  const std::string open_alias =
      "call ZOLKACONN 'TEST.QM'\n"
      "call ZOLKAOPEN 'KX.QMGR.EVENT', KXOO_INPUT_SHARED, 'EV', 'OD.'\n"
      "o = ZOLKAOPEN('AL', KXOO_OUTPUT, 'H', 'AOD.')\n"
      "defaulttype = KXAT_DEFAULT; model = KXQT_MODEL\n";
  ScriptRun missing = run_with_package(open_alias + next_event("EVT", "0"));
  qm_->define(base, {"--type", "model"});
  ScriptRun model = run_with_package(open_alias + next_event("EVT", "0"));

  struct Case {
    const ScriptRun& run;
    const char* result;
    const char* name;
    const char* reason;
    const char* zlist;
  };
  const Case cases[] = {
      {missing, "2082 2 2082 ZOLKAOPEN FAILED", "LLABQ", "2082", "NAME TYPE REA QM QN BQN AT AN"},
      {model, "2001 2 2001 ZOLKAOPEN FAILED", "LLAQT", "2001", "NAME TYPE REA QM QN BQN QT AT AN"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ScriptRun& run = c.run;
    EXPECT_EQ(run.var("O"), c.result);
    ASSERT_EQ(run.var("GOTEVT"), "0 0 0 ZOLKAGET OK");
    ASSERT_EQ(run.var("LAIDEVT"), "0 0 0 ZOLKAEVENT OK");
    EXPECT_EQ(run.var("EVT.TYPE"), "EVENT");
    EXPECT_EQ(run.var("EVT.NAME"), c.name);
    EXPECT_EQ(run.var("EVT.REA"), c.reason);
    EXPECT_EQ(run.var("EVT.ZLIST"), c.zlist);
    EXPECT_EQ(run.var("EVT.QM"), padded("TEST.QM"));
    EXPECT_EQ(run.var("EVT.QN"), padded("AL"));
    EXPECT_EQ(run.var("EVT.BQN"), padded(base));
    EXPECT_EQ(run.var("EVT.AT"), run.var("DEFAULTTYPE"));
    EXPECT_EQ(run.var("EVT.AN").size(), 28u);
  }
  EXPECT_EQ(model.var("EVT.QT"), model.var("MODEL"));
}

// "High" once a message has waited longer than the interval, seen by a get
// that waits for the event; "OK" when a get then takes a message within
// the interval.  Each switches the queue's setting to watch for the other.
TEST_P(QueueEvents, ServiceIntervalHighThenOk) {
  qm_->kxqm_ok({"alter-qmgr", "TEST.QM", "--performance-events", "enabled"});
  qm_->define("SLOW", {"--service-interval", "200", "--service-interval-event", "high"});
  ScriptRun run = run_with_package(
      "call ZOLKACONN 'TEST.QM'\n"
      "call ZOLKAOPEN 'SLOW', KXOO_OUTPUT + KXOO_INPUT_SHARED + KXOO_INQUIRE + KXOO_SET, 'Q', "
      "'OD.'\n"
      "call ZOLKAOPEN 'KX.PERFM.EVENT', KXOO_INPUT_SHARED, 'EV', 'OD.'\n"
      "call ZOLKAINQ Q, KXIA_Q_SERVICE_INTERVAL_EVENT, 'BEFORE'\n"
      "M.1 = 'waiting'; M.0 = length(M.1)\n"
      "call ZOLKAPUT Q, 'M.', 'MD.', 'OMD.', 'PMO.', 'OPMO.'\n" +
      next_event("HIGH", "60000") +
      "call ZOLKAINQ Q, KXIA_Q_SERVICE_INTERVAL_EVENT, 'AFTERHIGH'\n"
      "longer = ZOLKASET(Q, KXIA_Q_SERVICE_INTERVAL, 600000)\n"
      "G.0 = 100; got = ZOLKAGET(Q, 'G.', 'GMD.', 'OGMD.', 'GMO.', 'OGMO.')\n" +
      next_event("OK", "0") +
      "call ZOLKAINQ Q, KXIA_Q_SERVICE_INTERVAL_EVENT, 'AFTEROK'\n"
      "call ZOLKAINQ Q, KXIA_Q_SERVICE_INTERVAL, 'INTERVAL'\n"
      "badevent = ZOLKASET(Q, KXIA_Q_SERVICE_INTERVAL_EVENT, 7)\n"
      "badinterval = ZOLKASET(Q, KXIA_Q_SERVICE_INTERVAL, -1)\n"
      "high = KXQSIE_HIGH; ok = KXQSIE_OK\n");
  EXPECT_EQ(run.var("BEFORE"), run.var("HIGH"));
  ASSERT_EQ(run.var("GOTHIGH"), "0 0 0 ZOLKAGET OK");
  ASSERT_EQ(run.var("LAIDHIGH"), "0 0 0 ZOLKAEVENT OK");
  EXPECT_EQ(run.var("AFTERHIGH"), run.var("OK"));
  EXPECT_EQ(run.var("LONGER"), "0 0 0 ZOLKASET OK");
  EXPECT_EQ(run.var("GOT"), "0 0 0 ZOLKAGET OK");
  ASSERT_EQ(run.var("GOTOK"), "0 0 0 ZOLKAGET OK");
  ASSERT_EQ(run.var("LAIDOK"), "0 0 0 ZOLKAEVENT OK");
  EXPECT_EQ(run.var("AFTEROK"), run.var("HIGH"));
  EXPECT_EQ(run.var("INTERVAL"), "600000");
  EXPECT_EQ(run.var("BADEVENT"), "4005 2 4005 ZOLKASET FAILED");
  EXPECT_EQ(run.var("BADINTERVAL"), "4005 2 4005 ZOLKASET FAILED");

  struct Case {
    const char* stem;
    const char* name;
    const char* reason;
    const char* enqueued;
    const char* dequeued;
  };
  // The high event starts the queue's counters again.
  const Case cases[] = {
      {"HIGH", "PFQSH", "2226", "1", "0"},
      {"OK", "PFQSO", "2227", "0", "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string s = std::string(c.stem) + ".";
    EXPECT_EQ(run.var(s + "TYPE"), "EVENT");
    EXPECT_EQ(run.var(s + "NAME"), c.name);
    EXPECT_EQ(run.var(s + "REA"), c.reason);
    EXPECT_EQ(run.var(s + "ZLIST"), "NAME TYPE REA QM BQN TSR HQD MEC MDC");
    EXPECT_EQ(run.var(s + "QM"), padded("TEST.QM"));
    EXPECT_EQ(run.var(s + "BQN"), padded("SLOW"));
    EXPECT_EQ(run.var(s + "HQD"), "1");
    EXPECT_EQ(run.var(s + "MEC"), c.enqueued);
    EXPECT_EQ(run.var(s + "MDC"), c.dequeued);
  }
}

INSTANTIATE_TEST_SUITE_P(Store, QueueEvents, ::testing::Values("sqlite", "postgresql"));

}  // namespace
}  // namespace zolka_test
