// open_test.cpp: opening and closing objects, and what each handle allows.
#include "qm_fixture.h"

namespace kxqm::test {
namespace {

using OpenTest = QmTest;

// Table-driven: every row is one open that must be refused, and the rows share one connection. The
// loop prints the row's label when a check fails, so a new case needs only a new row.
TEST_P(OpenTest, RefusesBadOpens) {
  KXHCONN h = connect_ok();
  struct Case {
    const char* what;
    std::string name;
    KXLONG options;
    KXLONG type;
    Codes expected;
  };
  // Rows about options mostly name Q1 and add one fault to an otherwise usable request. The queue
  // manager row leaves its name blank, so the refusal comes from asking for output and not from
  // the name.
  const Case cases[] = {
      {"no access option", "Q1", KXOO_FAIL_IF_QUIESCING, KXOT_Q, failed(KXRC_OPTIONS_ERROR)},
      {"two input options", "Q1", KXOO_INPUT_SHARED | KXOO_INPUT_EXCLUSIVE, KXOT_Q,
       failed(KXRC_OPTIONS_ERROR)},
      {"unknown option bit", "Q1", KXOO_OUTPUT | 0x100000, KXOT_Q, failed(KXRC_OPTIONS_ERROR)},
      {"context without output", "Q1", KXOO_INPUT_SHARED | KXOO_SET_ALL_CONTEXT, KXOT_Q,
       failed(KXRC_OPTIONS_ERROR)},
      {"unknown queue", "NO.SUCH.QUEUE", KXOO_OUTPUT, KXOT_Q, failed(KXRC_UNKNOWN_OBJECT_NAME)},
      {"blank queue name", "", KXOO_OUTPUT, KXOT_Q, failed(KXRC_UNKNOWN_OBJECT_NAME)},
      {"unknown process", "Q1", KXOO_INQUIRE, KXOT_PROCESS, failed(KXRC_UNKNOWN_OBJECT_NAME)},
      // Bytes that are not UTF-8 name nothing, on every store alike.
      {"queue name not UTF-8", "Q\xff\xfe", KXOO_OUTPUT, KXOT_Q, failed(KXRC_UNKNOWN_OBJECT_NAME)},
      {"process name not UTF-8", "P\xc3", KXOO_INQUIRE, KXOT_PROCESS,
       failed(KXRC_UNKNOWN_OBJECT_NAME)},
      {"process for output", "Q1", KXOO_OUTPUT, KXOT_PROCESS,
       failed(KXRC_OPTION_NOT_VALID_FOR_TYPE)},
      {"channel object", "Q1", KXOO_INQUIRE, KXOT_CHANNEL, failed(KXRC_OBJECT_TYPE_ERROR)},
      {"queue manager for output", "", KXOO_OUTPUT, KXOT_Q_MGR,
       failed(KXRC_OPTION_NOT_VALID_FOR_TYPE)},
      {"another queue manager's name", "OTHER", KXOO_INQUIRE, KXOT_Q_MGR,
       failed(KXRC_UNKNOWN_OBJECT_NAME)},
  };
  for (const auto& c : cases) {
    // Starts at a nonzero value so that the check for 0 below proves the failed open cleared the
    // handle. Starting at 0 would pass even if the call never wrote to it.
    KXHOBJ o = 55;
    EXPECT_EQ(open(h, c.name, c.options, &o, c.type), c.expected) << c.what;
    EXPECT_EQ(o, 0) << c.what;
  }
}

// Calls KXOPEN directly because the resolved names come back in the descriptor. Both name fields
// are 48 characters wide, padded with blanks and not ended by a null: "Q1" plus 46 blanks, "QM1"
// plus 45.
TEST_P(OpenTest, ReturnsResolvedNames) {
  KXHCONN h = connect_ok();
  KXOD od;
  kx_init_od(&od);
  std::memcpy(od.ObjectName, "Q1", 2);
  KXHOBJ o = 0;
  Codes c{};
  KXOPEN(h, &od, KXOO_OUTPUT, &o, &c.cc, &c.reason);
  ASSERT_EQ(c, kOk);
  EXPECT_NE(o, 0);
  EXPECT_EQ(std::string(od.ObjectName, 48), "Q1" + std::string(46, ' '));
  EXPECT_EQ(std::string(od.ObjectQMgrName, 48), "QM1" + std::string(45, ' '));

  // The successful open wrote into od, so it is reset before each further call. Otherwise a
  // leftover name, not the field under test, could decide the result.
  kx_init_od(&od);
  std::memcpy(od.ObjectName, "Q1", 2);
  std::memcpy(od.ObjectQMgrName, "ELSEWHERE", 9);
  KXOPEN(h, &od, KXOO_OUTPUT, &o, &c.cc, &c.reason);
  EXPECT_EQ(c, failed(KXRC_UNKNOWN_REMOTE_Q_MGR));  // no transmission queue leads there
  kx_init_od(&od);
  std::memcpy(od.Structid, "XX  ", 4);
  KXOPEN(h, &od, KXOO_OUTPUT, &o, &c.cc, &c.reason);
  EXPECT_EQ(c, failed(KXRC_OD_ERROR));
}

TEST_P(OpenTest, ExclusiveInputExcludesOtherInput) {
  KXHCONN a = connect_ok();
  KXHCONN b = connect_ok();
  KXHOBJ shared = open_ok(a, "Q1", KXOO_INPUT_SHARED);
  KXHOBJ o = 0;
  EXPECT_EQ(open(b, "Q1", KXOO_INPUT_EXCLUSIVE, &o), failed(KXRC_OBJECT_IN_USE));
  EXPECT_EQ(open(b, "Q1", KXOO_OUTPUT | KXOO_BROWSE, &o), kOk);  // others may still put and browse
  Codes c{};
  KXCLOSE(a, &shared, KXCO_NONE, &c.cc, &c.reason);
  ASSERT_EQ(c, kOk);
  // Granted although b's output and browse handle from above is still open: only input handles
  // stand in the way of exclusive input.
  KXHOBJ exclusive = open_ok(b, "Q1", KXOO_INPUT_EXCLUSIVE);
  EXPECT_NE(exclusive, 0);
  EXPECT_EQ(open(a, "Q1", KXOO_INPUT_SHARED, &o), failed(KXRC_OBJECT_IN_USE));
  // Refused whichever way the queue's default shares input, because b's exclusive handle conflicts
  // with shared and exclusive input alike.
  EXPECT_EQ(open(a, "Q1", KXOO_INPUT_AS_Q_DEF, &o), failed(KXRC_OBJECT_IN_USE));
}

TEST_P(OpenTest, HandleAllowsOnlyWhatItWasOpenedFor) {
  KXHCONN h = connect_ok();
  KXHOBJ out = open_ok(h, "Q1", KXOO_OUTPUT);
  KXHOBJ in = open_ok(h, "Q1", KXOO_INPUT_SHARED);
  // Leaves a message on the queue, so the refused gets below cannot be explained by an empty
  // queue.
  ASSERT_EQ(put(h, out, "x"), kOk);
  EXPECT_EQ(put(h, in, "x"), failed(KXRC_NOT_OPEN_FOR_OUTPUT));
  EXPECT_EQ(get(h, out).codes, failed(KXRC_NOT_OPEN_FOR_INPUT));
  EXPECT_EQ(get(h, in, KXGMO_BROWSE_FIRST).codes, failed(KXRC_NOT_OPEN_FOR_BROWSE));
  Codes c{};
  // KXCLOSE takes the handle by address and may overwrite it, so the old value is kept to show
  // that a closed handle is refused.
  KXHOBJ closed = in;
  KXCLOSE(h, &in, KXCO_NONE, &c.cc, &c.reason);
  EXPECT_EQ(c, kOk);
  KXCLOSE(h, &closed, KXCO_NONE, &c.cc, &c.reason);
  EXPECT_EQ(c, failed(KXRC_HOBJ_ERROR));
  EXPECT_EQ(get(h, closed).codes, failed(KXRC_HOBJ_ERROR));
  // A refused close leaves the handle open: the next close gets as far as judging its option
  // instead of answering KXRC_HOBJ_ERROR.
  KXCLOSE(h, &out, 99, &c.cc, &c.reason);
  EXPECT_EQ(c, failed(KXRC_OPTIONS_ERROR));
  KXCLOSE(h, &out, KXCO_DELETE, &c.cc, &c.reason);
  EXPECT_EQ(c, failed(KXRC_OPTION_NOT_VALID_FOR_TYPE));
}

// Connection b opens nothing itself. If it did, its handle could have the same number as a's, and
// the put might succeed on b's own object.
TEST_P(OpenTest, HandlesOfOneConnectionMeanNothingOnAnother) {
  KXHCONN a = connect_ok();
  KXHCONN b = connect_ok();
  KXHOBJ out = open_ok(a, "Q1", KXOO_OUTPUT);
  EXPECT_EQ(put(b, out, "x"), failed(KXRC_HOBJ_ERROR));
}

TEST_P(OpenTest, ModelQueueMakesATemporaryDynamicQueue) {
  KXHCONN h = connect_ok();
  KXOD od;
  kx_init_od(&od);
  std::memcpy(od.ObjectName, "KX.DEFAULT.MODEL.QUEUE", 22);
  KXHOBJ q = 0;
  Codes c{};
  KXOPEN(h, &od, KXOO_INPUT_EXCLUSIVE | KXOO_OUTPUT, &q, &c.cc, &c.reason);
  ASSERT_EQ(c, kOk);
  // The open replaced the model's name in od with the name of the queue it made. Trailing blanks
  // are cut below so the name can be passed to open again.
  std::string name = std::string(od.ObjectName, 48);
  EXPECT_EQ(name.substr(0, 4), "AKX.");
  name.erase(name.find_last_not_of(' ') + 1);
  ASSERT_EQ(put(h, q, "reply"), kOk);
  EXPECT_EQ(get(h, q).data, "reply");
  KXHOBJ other = 0;
  EXPECT_EQ(open(h, name, KXOO_OUTPUT, &other), kOk);
  // Closing the handle that created the temporary queue deletes it, even while another handle is
  // open. That other handle stays valid, so its put reports KXRC_Q_DELETED and not a bad handle.
  KXCLOSE(h, &q, KXCO_NONE, &c.cc, &c.reason);
  ASSERT_EQ(c, kOk);
  EXPECT_EQ(put(h, other, "too late"), failed(KXRC_Q_DELETED));
  EXPECT_EQ(open(h, name, KXOO_OUTPUT, &other), failed(KXRC_UNKNOWN_OBJECT_NAME));
}

TEST_P(OpenTest, DisconnectClosesEverythingAndDropsDynamicQueues) {
  KXHCONN h = connect_ok();
  KXOD od;
  kx_init_od(&od);
  std::memcpy(od.ObjectName, "KX.DEFAULT.MODEL.QUEUE", 22);
  // The text before the asterisk is kept and the rest is generated, so only the first five
  // characters can be checked.
  std::memcpy(od.DynamicQName, "MINE.*", 6);
  KXHOBJ q = 0;
  Codes c{};
  KXOPEN(h, &od, KXOO_INPUT_EXCLUSIVE, &q, &c.cc, &c.reason);
  ASSERT_EQ(c, kOk);
  std::string name(od.ObjectName, 48);
  name.erase(name.find_last_not_of(' ') + 1);
  EXPECT_EQ(name.substr(0, 5), "MINE.");
  // The handle is deliberately not kept, so only the disconnect can release it. If it survived,
  // the exclusive open on the new connection would fail with KXRC_OBJECT_IN_USE.
  open_ok(h, "Q1", KXOO_INPUT_EXCLUSIVE);
  KXDISC(&h, &c.cc, &c.reason);
  ASSERT_EQ(c, kOk);
  KXHCONN again = connect_ok();
  KXHOBJ o = 0;
  EXPECT_EQ(open(again, "Q1", KXOO_INPUT_EXCLUSIVE, &o), kOk);
  EXPECT_EQ(open(again, name, KXOO_OUTPUT, &o), failed(KXRC_UNKNOWN_OBJECT_NAME));
}

TEST_P(OpenTest, PermanentDynamicQueueStaysUntilClosedWithDelete) {
  define("PERM.MODEL", {{QueueInt::kQueueType, KXQT_MODEL},
                        {QueueInt::kDefinitionType, KXQDT_PERMANENT_DYNAMIC}});
  KXHCONN h = connect_ok();
  KXOD od;
  kx_init_od(&od);
  std::memcpy(od.ObjectName, "PERM.MODEL", 10);
  // Without an asterisk the name is used exactly as given, which is what makes the second open of
  // the model below collide with the existing queue.
  std::memcpy(od.DynamicQName, "KEEP.ME", 7);
  KXHOBJ q = 0;
  Codes c{};
  KXOPEN(h, &od, KXOO_OUTPUT, &q, &c.cc, &c.reason);
  ASSERT_EQ(c, kOk);
  EXPECT_EQ(std::string(od.ObjectName, 7), "KEEP.ME");
  ASSERT_EQ(put(h, q, "stays"), kOk);
  KXCLOSE(h, &q, KXCO_NONE, &c.cc, &c.reason);
  ASSERT_EQ(c, kOk);
  // Opened by its own name, so the deletes below go through a handle that did not create the
  // queue.
  q = open_ok(h, "KEEP.ME", KXOO_INPUT_SHARED);
  KXHOBJ o = 0;
  kx_init_od(&od);
  std::memcpy(od.ObjectName, "PERM.MODEL", 10);
  std::memcpy(od.DynamicQName, "KEEP.ME", 7);
  KXOPEN(h, &od, KXOO_OUTPUT, &o, &c.cc, &c.reason);
  EXPECT_EQ(c, failed(KXRC_OBJECT_ALREADY_EXISTS));
  // "stays" is still on the queue, so a plain delete is refused and the handle survives.
  // KXCO_DELETE_PURGE then removes the queue together with its message.
  KXCLOSE(h, &q, KXCO_DELETE, &c.cc, &c.reason);
  EXPECT_EQ(c, failed(KXRC_Q_NOT_EMPTY));
  EXPECT_NE(q, 0);  // still open
  KXCLOSE(h, &q, KXCO_DELETE_PURGE, &c.cc, &c.reason);
  EXPECT_EQ(c, kOk);
  EXPECT_EQ(open(h, "KEEP.ME", KXOO_OUTPUT, &o), failed(KXRC_UNKNOWN_OBJECT_NAME));
}

// Tests written with TEST_P run only once their suite is instantiated with parameters, so a new
// suite needs a line like this too.
KXQM_ON_EVERY_STORE(OpenTest);

}  // namespace
}  // namespace kxqm::test
