// alias_remote_test.cpp: alias queues, remote queue definitions and queues
// of other queue managers: where puts land, what the resolved names say,
// and the refusals when a name leads nowhere usable.
#include "engine/defaults.h"
#include "engine/names.h"
#include "qm_fixture.h"

namespace kxqm::test {
namespace {

class AliasRemoteTest : public QmTest {
 protected:
  void SetUp() override {
    QmTest::SetUp();
    // A skip or fatal failure in the base SetUp only leaves that function, so without this check
    // the definitions below would run with no usable queue manager.
    if (IsSkipped() || HasFatalFailure()) return;
    define("XQ.QM2", {{QueueInt::kUsage, KXUS_TRANSMISSION}});
    define_queue(default_alias_queue("A1", "Q1"));
    QueueDefinition r1 = default_remote_queue("R1", "TARGET", "QM2");
    // R1 names its transmission queue outright, so it does not need a queue called QM2.
    r1.set_text(QueueText::kXmitQueueName, "XQ.QM2");
    define_queue(r1);
  }

  // Keeps the padding, so a test can check the full width of a field; name_from_field gives the
  // bare name.
  std::string field(const char* p, std::size_t n) { return std::string(p, n); }
};

TEST_P(AliasRemoteTest, AliasPutsAndGetsReachTheBaseAndNameIt) {
  KXHCONN h = connect_ok();
  KXOD od;
  kx_init_od(&od);
  // Copies just the two letters, without a terminator; the rest of the field stays as kx_init_od
  // set it.
  std::memcpy(od.ObjectName, "A1", 2);
  KXHOBJ a = 0;
  Codes c{};
  KXOPEN(h, &od, KXOO_OUTPUT | KXOO_INPUT_SHARED, &a, &c.cc, &c.reason);
  ASSERT_EQ(c, kOk);
  // The open writes the resolved name back into the descriptor, replacing A1.
  EXPECT_EQ(name_from_field(od.ObjectName, 48), "Q1");
  KXMD md;
  kx_init_md(&md);
  KXPMO pmo;
  kx_init_pmo(&pmo);
  KXPUT(h, a, &md, &pmo, 5, "hello", &c.cc, &c.reason);
  ASSERT_EQ(c, kOk);
  EXPECT_EQ(name_from_field(pmo.ResolvedQName, 48), "Q1");
  EXPECT_EQ(depth(h, "Q1"), 1);
  KXGMO gmo;
  kx_init_gmo(&gmo);
  char buffer[16];
  KXLONG length = 0;
  // The put returned its results in md, so it is reset before it serves as input to the get.
  kx_init_md(&md);
  KXGET(h, a, &md, &gmo, sizeof buffer, buffer, &length, &c.cc, &c.reason);
  ASSERT_EQ(c, kOk);
  EXPECT_EQ(std::string(buffer, 5), "hello");
  EXPECT_EQ(name_from_field(gmo.ResolvedQName, 48), "Q1");
}

TEST_P(AliasRemoteTest, AliasInhibitFlagsAreItsOwn) {
  KXHCONN h = connect_ok();
  KXHOBJ a = open_ok(h, "A1", KXOO_OUTPUT | KXOO_INPUT_SHARED | KXOO_SET | KXOO_INQUIRE);
  KXHOBJ q = open_ok(h, "Q1", KXOO_OUTPUT | KXOO_INPUT_SHARED);
  // This message makes sure the later get through the alias fails because gets are inhibited and
  // not because the queue is empty.
  ASSERT_EQ(put(h, q, "one"), kOk);
  KXLONG selectors[] = {KXIA_INHIBIT_PUT, KXIA_INHIBIT_GET};
  KXLONG values[] = {KXQA_PUT_INHIBITED, KXQA_GET_INHIBITED};
  Codes c{};
  // Selectors and values pair up by position: put gets KXQA_PUT_INHIBITED, get gets
  // KXQA_GET_INHIBITED. There are no character attributes, hence 0 and nullptr.
  KXSET(h, a, 2, selectors, 2, values, 0, nullptr, &c.cc, &c.reason);
  ASSERT_EQ(c, kOk);
  EXPECT_EQ(put(h, a, "two"), failed(KXRC_PUT_INHIBITED));
  EXPECT_EQ(get(h, a).codes, failed(KXRC_GET_INHIBITED));
  // The base queue itself is untouched.
  EXPECT_EQ(put(h, q, "three"), kOk);
  EXPECT_EQ(get(h, q).codes, kOk);
  // Inquire through the alias sees the alias.
  KXLONG sel[] = {KXIA_Q_TYPE, KXCA_BASE_Q_NAME};
  KXLONG type = 0;
  char base[48];
  // Two selectors, one integer result and 48 characters: the type goes to the integer, the base
  // name to the character area.
  KXINQ(h, a, 2, sel, 1, &type, 48, base, &c.cc, &c.reason);
  ASSERT_EQ(c, kOk);
  EXPECT_EQ(type, KXQT_ALIAS);
  EXPECT_EQ(name_from_field(base, 48), "Q1");
}

TEST_P(AliasRemoteTest, RemotePutLandsOnTheTransmissionQueueBehindAHeader) {
  KXHCONN h = connect_ok();
  KXOD od;
  kx_init_od(&od);
  std::memcpy(od.ObjectName, "R1", 2);
  KXHOBJ r = 0;
  Codes c{};
  KXOPEN(h, &od, KXOO_OUTPUT, &r, &c.cc, &c.reason);
  ASSERT_EQ(c, kOk);
  // For a remote definition the open returns the name at the far end and its queue manager, not R1
  // or XQ.QM2.
  EXPECT_EQ(name_from_field(od.ObjectName, 48), "TARGET");
  EXPECT_EQ(name_from_field(od.ObjectQMgrName, 48), "QM2");
  KXMD md;
  kx_init_md(&md);
  std::memcpy(md.Format, KXFMT_STRING, 8);
  // Format, priority and correlation id are set so that the comparisons below can show they travel
  // with the message.
  md.Priority = 7;
  std::memcpy(md.CorrelId, "correlation", 11);
  KXPMO pmo;
  kx_init_pmo(&pmo);
  KXPUT(h, r, &md, &pmo, 7, "payload", &c.cc, &c.reason);
  ASSERT_EQ(c, kOk);
  EXPECT_EQ(name_from_field(pmo.ResolvedQName, 48), "TARGET");
  EXPECT_EQ(name_from_field(pmo.ResolvedQMgrName, 48), "QM2");

  auto got = drain(h, "XQ.QM2");
  ASSERT_EQ(got.size(), 1u);
  const Got& g = got[0];
  EXPECT_EQ(field(g.md.Format, 8), KXFMT_XMIT_Q_HEADER);
  // The message on the transmission queue is the header followed directly by the 7 bytes of
  // "payload".
  ASSERT_EQ(g.data.size(), sizeof(KXXQH) + 7);
  KXXQH x;
  // Copied out because the string's bytes need not be aligned for a KXXQH.
  std::memcpy(&x, g.data.data(), sizeof x);
  EXPECT_EQ(field(x.Structid, 4), "XQH ");
  EXPECT_EQ(x.Version, 1);
  // Checks the blank padding too: 6 letters and 42 blanks, or 3 and 45, fill the 48 characters.
  EXPECT_EQ(field(x.RemoteQName, 48), "TARGET" + std::string(42, ' '));
  EXPECT_EQ(field(x.RemoteQMgrName, 48), "QM2" + std::string(45, ' '));
  // The embedded descriptor is the message as the putter got it back.
  EXPECT_EQ(std::memcmp(&x.MsgDesc, &md, sizeof md), 0);
  // The two formats differ on purpose: the outer descriptor announces the header, while the
  // embedded one keeps the format of the payload.
  EXPECT_EQ(field(x.MsgDesc.Format, 8), KXFMT_STRING);
  EXPECT_EQ(g.data.substr(sizeof(KXXQH)), "payload");
  // The outer descriptor carries the same message id and priority as the one the putter got back.
  EXPECT_EQ(std::memcmp(g.md.MsgId, md.MsgId, 24), 0);
  EXPECT_EQ(g.md.Priority, 7);
}

TEST_P(AliasRemoteTest, NamingAnotherQueueManagerUsesItsTransmissionQueueOrTheDefault) {
  KXHCONN h = connect_ok();
  KXOD od;
  kx_init_od(&od);
  std::memcpy(od.ObjectName, "ANY.Q", 5);
  std::memcpy(od.ObjectQMgrName, "QM2", 3);
  KXHOBJ o = 0;
  Codes c{};
  KXOPEN(h, &od, KXOO_OUTPUT, &o, &c.cc, &c.reason);
  // XQ.QM2 serves remote queue definitions that name it, not this.
  EXPECT_EQ(c, failed(KXRC_UNKNOWN_REMOTE_Q_MGR));
  // A queue with the same name as the target queue manager now exists, so the open that was just
  // refused can succeed.
  define("QM2", {{QueueInt::kUsage, KXUS_TRANSMISSION}});
  define("XQ.DEFAULT", {{QueueInt::kUsage, KXUS_TRANSMISSION}});
  alter_qmgr([](QmgrDefinition& d) { d.set_text(QmgrText::kDefXmitQueue, "XQ.DEFAULT"); });
  struct Case {
    const char* qmgr;
    const char* lands_on;
  };
  // QM2 has a transmission queue of its own name and uses it even though a default is set. QM9 has
  // none and falls back to XQ.DEFAULT.
  for (const Case& each : {Case{"QM2", "QM2"}, Case{"QM9", "XQ.DEFAULT"}}) {
    // An open can overwrite the names in od, and the names copied in next have no terminator, so
    // each round starts from a fresh descriptor.
    kx_init_od(&od);
    std::memcpy(od.ObjectName, "ANY.Q", 5);
    std::memcpy(od.ObjectQMgrName, each.qmgr, std::strlen(each.qmgr));
    KXOPEN(h, &od, KXOO_OUTPUT, &o, &c.cc, &c.reason);
    ASSERT_EQ(c, kOk) << each.qmgr;
    ASSERT_EQ(put(h, o, "x"), kOk);
    auto got = drain(h, each.lands_on);
    ASSERT_EQ(got.size(), 1u) << each.qmgr;
    KXXQH x;
    std::memcpy(&x, got[0].data.data(), sizeof x);
    // The header keeps the destination asked for, also when the message went to the default queue:
    // for QM9 it says QM9, not XQ.DEFAULT.
    EXPECT_EQ(name_from_field(x.RemoteQMgrName, 48), each.qmgr);
    EXPECT_EQ(name_from_field(x.RemoteQName, 48), "ANY.Q");
  }
}

TEST_P(AliasRemoteTest, NamesThatLeadNowhereUsableAreRefused) {
  // kxqm refuses such aliases; the queue manager still meets them safely.
  store_queue_unchecked(default_alias_queue("A.NOBASE", "MISSING"));
  // The base exists here, but it is a model queue, which gives a different reason from a missing
  // base.
  store_queue_unchecked(default_alias_queue("A.MODEL", std::string(kDefaultModelQueue)));
  QueueDefinition bad_xmit = default_remote_queue("R.BADX", "T", "QM2");
  bad_xmit.set_text(QueueText::kXmitQueueName, "Q1");  // a normal queue
  // The definition itself is stored; the wrong usage of Q1 is reported when R.BADX is opened.
  define_queue(bad_xmit);
  QueueDefinition no_xmit = default_remote_queue("R.NOX", "T", "QM2");
  no_xmit.set_text(QueueText::kXmitQueueName, "NO.SUCH.XQ");
  define_queue(no_xmit);
  // Names no transmission queue. With no queue called QM9 and no default set, the open has nowhere
  // to send.
  define_queue(default_remote_queue("R.QM9", "T", "QM9"));
  KXHCONN h = connect_ok();
  struct Case {
    const char* name;
    KXLONG options;
    KXLONG reason;
  };
  // R1 is a good definition, so its two rows fail only for the option: a remote queue cannot be
  // opened here for input or browse.
  const Case cases[] = {
      {"A.NOBASE", KXOO_OUTPUT, KXRC_UNKNOWN_ALIAS_BASE_Q},
      {"A.MODEL", KXOO_OUTPUT, KXRC_ALIAS_BASE_Q_TYPE_ERROR},
      {"R.BADX", KXOO_OUTPUT, KXRC_XMIT_Q_USAGE_ERROR},
      {"R.NOX", KXOO_OUTPUT, KXRC_UNKNOWN_XMIT_Q},
      {"R.QM9", KXOO_OUTPUT, KXRC_UNKNOWN_REMOTE_Q_MGR},
      {"R1", KXOO_INPUT_SHARED, KXRC_OPTION_NOT_VALID_FOR_TYPE},
      {"R1", KXOO_BROWSE, KXRC_OPTION_NOT_VALID_FOR_TYPE},
  };
  for (const Case& each : cases) {
    KXHOBJ o = 0;
    EXPECT_EQ(open(h, each.name, each.options, &o), failed(each.reason)) << each.name;
  }
  // With a default transmission queue that is not one, QM9 says so.
  alter_qmgr([](QmgrDefinition& d) { d.set_text(QmgrText::kDefXmitQueue, "Q1"); });
  KXHOBJ o = 0;
  // The same open failed above with KXRC_UNKNOWN_REMOTE_Q_MGR. Now the default names a queue that
  // exists but has normal usage, and the reason changes.
  EXPECT_EQ(open(h, "R.QM9", KXOO_OUTPUT, &o), failed(KXRC_DEF_XMIT_Q_USAGE_ERROR));
}

// TEST_P bodies do not run until the suite is instantiated, so the tests above depend on this
// line.
KXQM_ON_EVERY_STORE(AliasRemoteTest);

}  // namespace
}  // namespace kxqm::test
