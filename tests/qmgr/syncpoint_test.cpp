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
  // Browse is added so that this one handle can show both that b cannot get the messages and that
  // it cannot look at them.
  KXHOBJ in_b = open_ok(b, "Q1", KXOO_INPUT_SHARED | KXOO_BROWSE);
  ASSERT_EQ(put(a, out, "one", KXPMO_SYNCPOINT), kOk);
  ASSERT_EQ(put(a, out, "two", KXPMO_SYNCPOINT), kOk);
  EXPECT_EQ(get(b, in_b).codes, failed(KXRC_NO_MSG_AVAILABLE));
  EXPECT_EQ(get(b, in_b, KXGMO_BROWSE_FIRST).codes, failed(KXRC_NO_MSG_AVAILABLE));
  // The putting connection is no exception: its own uncommitted puts are hidden from its gets too.
  EXPECT_EQ(get(a, in_a).codes, failed(KXRC_NO_MSG_AVAILABLE));
  EXPECT_EQ(depth(b, "Q1"), 2);  // depth counts uncommitted puts
  Codes c{};
  KXCMIT(a, &c.cc, &c.reason);
  ASSERT_EQ(c, kOk);
  // One commit releases both messages, and they come in the order they were put.
  EXPECT_EQ(get(b, in_b).data, "one");
  EXPECT_EQ(get(b, in_b).data, "two");
}

// The unit of a holds one get and one put, so a single KXBACK has to undo both: "kept" comes back
// to the queue and "dropped" disappears from it.
TEST_P(SyncpointTest, BackoutDiscardsPutsAndRestoresGets) {
  KXHCONN a = connect_ok();
  KXHCONN b = connect_ok();
  KXHOBJ out = open_ok(a, "Q1", KXOO_OUTPUT);
  KXHOBJ in_a = open_ok(a, "Q1", KXOO_INPUT_SHARED);
  KXHOBJ in_b = open_ok(b, "Q1", KXOO_INPUT_SHARED);
  // Put outside any unit, so the later backout cannot take it away.
  ASSERT_EQ(put(a, out, "kept"), kOk);
  Got g = get(a, in_a, KXGMO_SYNCPOINT);
  ASSERT_EQ(g.codes, kOk);
  EXPECT_EQ(g.md.BackoutCount, 0);
  ASSERT_EQ(put(a, out, "dropped", KXPMO_SYNCPOINT), kOk);
  // The got message is hidden from everyone meanwhile.
  EXPECT_EQ(get(b, in_b).codes, failed(KXRC_NO_MSG_AVAILABLE));
  // The 1 is the uncommitted put of "dropped"; "kept" left the count when it was got under
  // syncpoint.
  EXPECT_EQ(depth(b, "Q1"), 1);
  Codes c{};
  KXBACK(a, &c.cc, &c.reason);
  ASSERT_EQ(c, kOk);
  // The same number for another message: "kept" is back and "dropped" is gone, as the gets below
  // show.
  EXPECT_EQ(depth(b, "Q1"), 1);
  g = get(b, in_b);
  EXPECT_EQ(g.data, "kept");
  // The first get saw 0; the backout of that get raised it to 1, and b sees it although a did the
  // backing out.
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
  // The commit has ended the unit, so this backout has nothing to undo. It still answers kOk and
  // must not bring the message back.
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
  // No KXCMIT comes before this: the disconnect alone has to commit the open unit.
  KXDISC(&a, &c.cc, &c.reason);
  ASSERT_EQ(c, kOk);
  connections_.clear();
  KXHCONN b = connect_ok();
  KXHOBJ in = open_ok(b, "Q1", KXOO_INPUT_SHARED);
  EXPECT_EQ(get(b, in).data, "survives");
}

TEST_P(SyncpointTest, SyncpointWithBrowseOrBothSyncpointOptionsIsAnOptionsError) {
  KXHCONN a = connect_ok();
  // Opened for output, input and browse at once, so the calls below cannot fail for a missing open
  // option, only for the options they combine.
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
  // Small limits, so that single puts reach them. The depth limit of 3 counts the messages of both
  // connections, committed or not.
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
  // a1, b1 and a2 make 3, the maximum, though only b1 is committed.
  EXPECT_EQ(put(a, out_a, "a3", KXPMO_SYNCPOINT), failed(KXRC_Q_FULL));
  // b can only get b1, as a's puts are uncommitted. That leaves 2 messages, so a3 now fits and
  // brings the depth to 3 again.
  ASSERT_EQ(get(b, out_b).codes, kOk);
  EXPECT_EQ(put(a, out_a, "a3", KXPMO_SYNCPOINT), kOk);
  ASSERT_TRUE(qm->alter_queue("SMALL", {{QueueInt::kMaxDepth, 10}}, {}).ok);
  // The depth is 3, which the old limit would refuse; under the new limit of 10, a4 goes in as the
  // fourth.
  EXPECT_EQ(put(a, out_a, "a4", KXPMO_SYNCPOINT), kOk);
  ASSERT_TRUE(qm->alter_queue("SMALL", {{QueueInt::kMaxMsgLength, 2}}, {}).ok);
  // The text has 7 bytes, over the new limit of 2. The earlier two-byte messages would still pass.
  EXPECT_EQ(put(a, out_a, "a5-long", KXPMO_SYNCPOINT), failed(KXRC_MSG_TOO_BIG_FOR_Q));
  ASSERT_TRUE(qm->alter_queue("SMALL", {{QueueInt::kInhibitPut, 1}}, {}).ok);
  // Two bytes fit the length limit and 4 messages are below 10, so the inhibit setting is the only
  // reason left to refuse.
  EXPECT_EQ(put(a, out_a, "a5", KXPMO_SYNCPOINT), failed(KXRC_PUT_INHIBITED));
  Codes c{};
  KXCMIT(a, &c.cc, &c.reason);
  ASSERT_EQ(c, kOk);
  // a1, a2, a3 and a4: the refused puts added nothing and did not spoil the unit they were tried
  // in.
  EXPECT_EQ(depth(b, "SMALL"), 4);
}

// Each get of a unit finds the first message as the queue stands at that
// get: one put, got or given back by others since the unit's last get
// counts, though nobody touched the unit's own messages.
TEST_P(SyncpointTest, EachGetOfAUnitSeesWhatOthersChangedMeanwhile) {
  KXHCONN a = connect_ok();
  KXHCONN b = connect_ok();
  KXHOBJ q_a = open_ok(a, "Q1", KXOO_OUTPUT | KXOO_INPUT_SHARED);
  KXHOBJ q_b = open_ok(b, "Q1", KXOO_OUTPUT | KXOO_INPUT_SHARED);
  auto put_with_priority = [&](KXHCONN h, KXHOBJ q, const char* text, KXLONG priority,
                               KXLONG options = 0) {
    KXMD md;
    kx_init_md(&md);
    md.Priority = priority;
    return put(h, q, text, options, &md);
  };
  // All five have the same priority, so they are due in the order they were put.
  for (const char* text : {"m1", "m2", "m3", "m4", "m5"})
    ASSERT_EQ(put_with_priority(a, q_a, text, 0), kOk);
  EXPECT_EQ(get(a, q_a, KXGMO_SYNCPOINT).data, "m1");
  ASSERT_EQ(put_with_priority(b, q_b, "urgent", 9), kOk);
  // Priority 9 overtakes m2, which would otherwise be next; a position remembered from the get of
  // m1 would miss it.
  EXPECT_EQ(get(a, q_a, KXGMO_SYNCPOINT).data, "urgent");
  // This get is outside any unit, so m2 is gone for good and a goes on with m3.
  EXPECT_EQ(get(b, q_b).data, "m2");
  EXPECT_EQ(get(a, q_a, KXGMO_SYNCPOINT).data, "m3");
  // b's unit holds m4 while a gets; once b backs out, m4 is a's next.
  EXPECT_EQ(get(b, q_b, KXGMO_SYNCPOINT).data, "m4");
  EXPECT_EQ(get(a, q_a, KXGMO_SYNCPOINT).data, "m5");
  // m6 is put before b backs out, so that a then has two messages to choose from: m4 has to return
  // to its old place ahead of m6, not to the end.
  ASSERT_EQ(put_with_priority(a, q_a, "m6", 0), kOk);
  Codes c{};
  KXBACK(b, &c.cc, &c.reason);
  ASSERT_EQ(c, kOk);
  Got again = get(a, q_a, KXGMO_SYNCPOINT);
  EXPECT_EQ(again.data, "m4");
  // The 1 comes from b's backout; a gets this message for the first time.
  EXPECT_EQ(again.md.BackoutCount, 1);
  EXPECT_EQ(get(a, q_a, KXGMO_SYNCPOINT).data, "m6");
  EXPECT_EQ(get(a, q_a, KXGMO_SYNCPOINT).codes, failed(KXRC_NO_MSG_AVAILABLE));
  KXCMIT(a, &c.cc, &c.reason);
  ASSERT_EQ(c, kOk);
  // Nothing is left: a's commit removed m1, urgent, m3, m5, m4 and m6, and b took m2.
  EXPECT_EQ(depth(b, "Q1"), 0);
}

KXQM_ON_EVERY_STORE(SyncpointTest);

}  // namespace
}  // namespace kxqm::test
