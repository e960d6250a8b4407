// browse_test.cpp: browse cursors and gets under the cursor.
#include "qm_fixture.h"

namespace kxqm::test {
namespace {

// Each test starts with three messages on Q1 and one handle that can put, get and browse, so
// browsing and removing can be mixed on the same cursor.
class BrowseTest : public QmTest {
 protected:
  void SetUp() override {
    QmTest::SetUp();
    // A skip or fatal failure in the base SetUp returns only from that function, so it has to be
    // checked here before connecting.
    if (IsSkipped() || HasFatalFailure()) return;
    h_ = connect_ok();
    q_ = open_ok(h_, "Q1", KXOO_OUTPUT | KXOO_INPUT_SHARED | KXOO_BROWSE);
    for (const char* m : {"first", "second", "third-is-longer"}) ASSERT_EQ(put(h_, q_, m), kOk);
  }
  KXHCONN h_ = 0;
  KXHOBJ q_ = 0;
};

// The options the REXX package uses for every browse step.
constexpr KXLONG kPackageBrowse =
    KXGMO_BROWSE_NEXT | KXGMO_ACCEPT_TRUNCATED_MSG | KXGMO_FAIL_IF_QUIESCING;

TEST_P(BrowseTest, NextStepsThroughWithoutRemoving) {
  EXPECT_EQ(get(h_, q_, KXGMO_BROWSE_NEXT).data, "first");  // fresh handle: next is first
  EXPECT_EQ(get(h_, q_, KXGMO_BROWSE_NEXT).data, "second");
  // Reading under the cursor does not move it: the next step still goes on to the third message.
  EXPECT_EQ(get(h_, q_, KXGMO_BROWSE_MSG_UNDER_CURSOR).data, "second");
  EXPECT_EQ(get(h_, q_, KXGMO_BROWSE_NEXT).data, "third-is-longer");
  EXPECT_EQ(get(h_, q_, KXGMO_BROWSE_NEXT).codes, failed(KXRC_NO_MSG_AVAILABLE));
  // Running off the end does not finish the handle; browsing first starts it over.
  EXPECT_EQ(get(h_, q_, KXGMO_BROWSE_FIRST).data, "first");
  EXPECT_EQ(depth(h_, "Q1"), 3);
}

TEST_P(BrowseTest, PackageBrowseAcceptsTruncationAndDoesNotWait) {
  // WaitInterval -1 without the wait option must return at once.
  Got g = get(h_, q_, kPackageBrowse, 6, nullptr, KXWI_UNLIMITED);
  EXPECT_EQ(g.codes, kOk);
  g = get(h_, q_, kPackageBrowse, 6, nullptr, KXWI_UNLIMITED);
  EXPECT_EQ(g.codes, kOk);
  // With a buffer of 6, "first" and "second" fit whole. The third message has 15 bytes, so six
  // arrive with a warning while the full length is still reported.
  g = get(h_, q_, kPackageBrowse, 6, nullptr, KXWI_UNLIMITED);
  EXPECT_EQ(g.codes, warned(KXRC_TRUNCATED_MSG_ACCEPTED));
  EXPECT_EQ(g.data, "third-");
  EXPECT_EQ(g.data_length, 15);
  EXPECT_EQ(get(h_, q_, kPackageBrowse, 6, nullptr, KXWI_UNLIMITED).codes,
            failed(KXRC_NO_MSG_AVAILABLE));
}

TEST_P(BrowseTest, TruncatedBrowseLeavesCursorOnTheMessageForARetry) {
  get(h_, q_, KXGMO_BROWSE_NEXT);
  get(h_, q_, KXGMO_BROWSE_NEXT);
  // Without the accept option a short buffer fails the browse, yet the cursor has moved to the
  // message. The reported length of 15 lets the caller retry with enough room.
  Got g = get(h_, q_, KXGMO_BROWSE_NEXT, 4);
  EXPECT_EQ(g.codes, failed(KXRC_TRUNCATED_MSG_FAILED));
  EXPECT_EQ(g.data_length, 15);
  EXPECT_EQ(get(h_, q_, KXGMO_BROWSE_MSG_UNDER_CURSOR, 100).data, "third-is-longer");
}

TEST_P(BrowseTest, GetUnderCursorRemovesThatMessage) {
  // No browse has been done on this handle yet, so there is no message to take.
  EXPECT_EQ(get(h_, q_, KXGMO_MSG_UNDER_CURSOR).codes, failed(KXRC_NO_MSG_UNDER_CURSOR));
  get(h_, q_, KXGMO_BROWSE_NEXT);
  get(h_, q_, KXGMO_BROWSE_NEXT);
  EXPECT_EQ(get(h_, q_, KXGMO_MSG_UNDER_CURSOR).data, "second");
  EXPECT_EQ(get(h_, q_, KXGMO_BROWSE_MSG_UNDER_CURSOR).codes, failed(KXRC_NO_MSG_UNDER_CURSOR));
  // The cursor keeps its position after its message is removed, so next goes on to the third and
  // not back to the first.
  EXPECT_EQ(get(h_, q_, KXGMO_BROWSE_NEXT).data, "third-is-longer");
  // A plain get ignores the cursor and takes the first message left.
  EXPECT_EQ(get(h_, q_).data, "first");
}

TEST_P(BrowseTest, CursorSurvivesRemovalOfItsMessageByOthers) {
  get(h_, q_, KXGMO_BROWSE_NEXT);
  KXHCONN other = connect_ok();
  KXHOBJ in = open_ok(other, "Q1", KXOO_INPUT_SHARED);
  EXPECT_EQ(get(other, in).data, "first");
  EXPECT_EQ(get(h_, q_, KXGMO_BROWSE_NEXT).data, "second");
}

TEST_P(BrowseTest, CloseEndsTheCursor) {
  KXHOBJ b = open_ok(h_, "Q1", KXOO_BROWSE);
  EXPECT_EQ(get(h_, b, KXGMO_BROWSE_NEXT).data, "first");
  Codes c{};
  KXCLOSE(h_, &b, KXCO_NONE, &c.cc, &c.reason);
  ASSERT_EQ(c, kOk);
  EXPECT_EQ(b, 0);
  // The close set b to 0, so this get fails on the handle itself. A new open starts again at the
  // first message.
  EXPECT_EQ(get(h_, b, KXGMO_BROWSE_NEXT).codes, failed(KXRC_HOBJ_ERROR));
  b = open_ok(h_, "Q1", KXOO_BROWSE);
  EXPECT_EQ(get(h_, b, KXGMO_BROWSE_NEXT).data, "first");
}

KXQM_ON_EVERY_STORE(BrowseTest);

}  // namespace
}  // namespace kxqm::test
