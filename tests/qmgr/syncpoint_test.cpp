// syncpoint_test.cpp: units of work: commit, backout, disconnect.
#include "admin/admin.h"
#include "qm_fixture.h"

namespace kxqm::test {
namespace {

using SyncpointTest = QmTest;

TEST_P(SyncpointTest, PutsAreInvisibleUntilCommit) {
  KXHCONN a = connect_ok();
  KXHCONN b = connect_ok();
  KXHOBJ out = open_ok(a, "Q1", KXOO_OUTPUT);
  KXHOBJ in_a = open_ok(a, "Q1", KXOO_INPUT_SHARED);
  KXHOBJ in_b = open_ok(b, "Q1", KXOO_INPUT_SHARED | KXOO_BROWSE);
  ASSERT_EQ(put(a, out, "one", KXPMO_SYNCPOINT), kOk);
  ASSERT_EQ(put(a, out, "two", KXPMO_SYNCPOINT), kOk);
  EXPECT_EQ(get(b, in_b).codes, failed(KXRC_NO_MSG_AVAILABLE));
  EXPECT_EQ(get(b, in_b, KXGMO_BROWSE_FIRST).codes, failed(KXRC_NO_MSG_AVAILABLE));
  EXPECT_EQ(get(a, in_a).codes, failed(KXRC_NO_MSG_AVAILABLE));
  EXPECT_EQ(depth(b, "Q1"), 2);  // depth counts uncommitted puts
  Codes c{};
  KXCMIT(a, &c.cc, &c.reason);
  ASSERT_EQ(c, kOk);
  EXPECT_EQ(get(b, in_b).data, "one");
  EXPECT_EQ(get(b, in_b).data, "two");
}

TEST_P(SyncpointTest, BackoutDiscardsPutsAndRestoresGets) {
  KXHCONN a = connect_ok();
  KXHCONN b = connect_ok();
  KXHOBJ out = open_ok(a, "Q1", KXOO_OUTPUT);
  KXHOBJ in_a = open_ok(a, "Q1", KXOO_INPUT_SHARED);
  KXHOBJ in_b = open_ok(b, "Q1", KXOO_INPUT_SHARED);
  ASSERT_EQ(put(a, out, "kept"), kOk);
  Got g = get(a, in_a, KXGMO_SYNCPOINT);
  ASSERT_EQ(g.codes, kOk);
  EXPECT_EQ(g.md.BackoutCount, 0);
  ASSERT_EQ(put(a, out, "dropped", KXPMO_SYNCPOINT), kOk);
  // The got message is hidden from everyone meanwhile.
  EXPECT_EQ(get(b, in_b).codes, failed(KXRC_NO_MSG_AVAILABLE));
  EXPECT_EQ(depth(b, "Q1"), 1);
  Codes c{};
  KXBACK(a, &c.cc, &c.reason);
  ASSERT_EQ(c, kOk);
  EXPECT_EQ(depth(b, "Q1"), 1);
  g = get(b, in_b);
  EXPECT_EQ(g.data, "kept");
  EXPECT_EQ(g.md.BackoutCount, 1);
  EXPECT_EQ(get(b, in_b).codes, failed(KXRC_NO_MSG_AVAILABLE));
}

TEST_P(SyncpointTest, CommittedGetsAreGone) {
  KXHCONN a = connect_ok();
  KXHOBJ out = open_ok(a, "Q1", KXOO_OUTPUT);
  KXHOBJ in = open_ok(a, "Q1", KXOO_INPUT_SHARED);
  ASSERT_EQ(put(a, out, "x"), kOk);
  ASSERT_EQ(get(a, in, KXGMO_SYNCPOINT).codes, kOk);
  Codes c{};
  KXCMIT(a, &c.cc, &c.reason);
  ASSERT_EQ(c, kOk);
  KXBACK(a, &c.cc, &c.reason);
  ASSERT_EQ(c, kOk);
  EXPECT_EQ(get(a, in).codes, failed(KXRC_NO_MSG_AVAILABLE));
  EXPECT_EQ(depth(a, "Q1"), 0);
}

TEST_P(SyncpointTest, DisconnectCommits) {
  KXHCONN a = connect_ok();
  KXHOBJ out = open_ok(a, "Q1", KXOO_OUTPUT);
  ASSERT_EQ(put(a, out, "survives", KXPMO_SYNCPOINT), kOk);
  Codes c{};
  KXDISC(&a, &c.cc, &c.reason);
  ASSERT_EQ(c, kOk);
  connections_.clear();
  KXHCONN b = connect_ok();
  KXHOBJ in = open_ok(b, "Q1", KXOO_INPUT_SHARED);
  EXPECT_EQ(get(b, in).data, "survives");
}

TEST_P(SyncpointTest, SyncpointWithBrowseOrBothSyncpointOptionsIsAnOptionsError) {
  KXHCONN a = connect_ok();
  KXHOBJ q = open_ok(a, "Q1", KXOO_OUTPUT | KXOO_INPUT_SHARED | KXOO_BROWSE);
  ASSERT_EQ(put(a, q, "x"), kOk);
  EXPECT_EQ(put(a, q, "x", KXPMO_SYNCPOINT | KXPMO_NO_SYNCPOINT), failed(KXRC_OPTIONS_ERROR));
  EXPECT_EQ(get(a, q, KXGMO_SYNCPOINT | KXGMO_NO_SYNCPOINT).codes, failed(KXRC_OPTIONS_ERROR));
  EXPECT_EQ(get(a, q, KXGMO_SYNCPOINT | KXGMO_BROWSE_FIRST).codes, failed(KXRC_OPTIONS_ERROR));
}

// A unit's puts are checked against the queue as it is at each put: what
// other connections commit, and changes to the queue, between two puts of
// one unit count for the second.
TEST_P(SyncpointTest, EachPutOfAUnitSeesWhatOthersChangedMeanwhile) {
  define("SMALL", {{QueueInt::kMaxDepth, 3}, {QueueInt::kMaxMsgLength, 10}});
  KXHCONN a = connect_ok();
  KXHCONN b = connect_ok();
  KXHOBJ out_a = open_ok(a, "SMALL", KXOO_OUTPUT);
  KXHOBJ out_b = open_ok(b, "SMALL", KXOO_OUTPUT | KXOO_INPUT_SHARED);
  std::unique_ptr<admin::QmgrAdmin> qm;
  ASSERT_TRUE(admin::QmgrAdmin::open("QM1", &qm).ok);
  ASSERT_EQ(put(a, out_a, "a1", KXPMO_SYNCPOINT), kOk);
  ASSERT_EQ(put(b, out_b, "b1"), kOk);
  ASSERT_EQ(put(a, out_a, "a2", KXPMO_SYNCPOINT), kOk);
  EXPECT_EQ(put(a, out_a, "a3", KXPMO_SYNCPOINT), failed(KXRC_Q_FULL));
  ASSERT_EQ(get(b, out_b).codes, kOk);
  EXPECT_EQ(put(a, out_a, "a3", KXPMO_SYNCPOINT), kOk);
  ASSERT_TRUE(qm->alter_queue("SMALL", {{QueueInt::kMaxDepth, 10}}, {}).ok);
  EXPECT_EQ(put(a, out_a, "a4", KXPMO_SYNCPOINT), kOk);
  ASSERT_TRUE(qm->alter_queue("SMALL", {{QueueInt::kMaxMsgLength, 2}}, {}).ok);
  EXPECT_EQ(put(a, out_a, "a5-long", KXPMO_SYNCPOINT), failed(KXRC_MSG_TOO_BIG_FOR_Q));
  ASSERT_TRUE(qm->alter_queue("SMALL", {{QueueInt::kInhibitPut, 1}}, {}).ok);
  EXPECT_EQ(put(a, out_a, "a5", KXPMO_SYNCPOINT), failed(KXRC_PUT_INHIBITED));
  Codes c{};
  KXCMIT(a, &c.cc, &c.reason);
  ASSERT_EQ(c, kOk);
  EXPECT_EQ(depth(b, "SMALL"), 4);
}

KXQM_ON_EVERY_STORE(SyncpointTest);

}  // namespace
}  // namespace kxqm::test
