// trigger_test.cpp: trigger messages: when each trigger type fires, what
// the message says, and how units of work and open handles change it.
#include "engine/defaults.h"
#include "engine/names.h"
#include "qm_fixture.h"

namespace kxqm::test {
namespace {

// Before each test, SetUp defines the initiation queue INITQ and the process APP, but not the
// triggered queue. A test defines that through triggered(), because the trigger type differs, and
// then counts what trigger_messages() takes from INITQ.
class TriggerTest : public QmTest {
 protected:
  void SetUp() override {
    QmTest::SetUp();
    // A skip or fatal failure in the base only returns from its SetUp, so it has to be checked
    // here before the queue manager is used.
    if (IsSkipped() || HasFatalFailure()) return;
    define("INITQ");
    ProcessDefinition p = default_process("APP");
    p.appl_type = KXAT_SCRIPT;
    p.appl_id = "/opt/apps/worker.rexx";
    p.env_data = "ENV=1";
    p.user_data = "user data";
    p.description = "the worker";
    define_process(p);
  }

  // Defines queue TQ, triggered by type into INITQ for process APP.
  void triggered(KXLONG type, std::vector<QueueIntChange> more = {}) {
    std::vector<QueueIntChange> ints = {{QueueInt::kTriggerControl, KXTC_ON},
                                        {QueueInt::kTriggerType, type}};
    ints.insert(ints.end(), more.begin(), more.end());
    define("TQ", ints,
           {{QueueText::kInitiationQueue, "INITQ"},
            {QueueText::kProcessName, "APP"},
            {QueueText::kTriggerData, "trigger-data"}});
  }

  std::vector<KXTM> trigger_messages(KXHCONN h) {
    std::vector<KXTM> out;
    // Draining empties INITQ, so each call reports only the triggers since the call before.
    for (const Got& g : drain(h, "INITQ")) {
      EXPECT_EQ(std::string(g.md.Format, 8), KXFMT_TRIGGER);
      EXPECT_EQ(g.data.size(), sizeof(KXTM));
      KXTM tm;
      // The size check above does not stop the test, so the copy is limited to the bytes that are
      // there.
      std::memcpy(&tm, g.data.data(), std::min(g.data.size(), sizeof tm));
      out.push_back(tm);
    }
    return out;
  }
};

TEST_P(TriggerTest, FirstFiresWhenTheQueueStopsBeingEmpty) {
  triggered(KXTT_FIRST);
  KXHCONN h = connect_ok();
  KXHOBJ out = open_ok(h, "TQ", KXOO_OUTPUT);
  ASSERT_EQ(put(h, out, "a"), kOk);
  // The queue already holds "a", so this put does not end an empty state and adds no trigger.
  ASSERT_EQ(put(h, out, "b"), kOk);
  auto tms = trigger_messages(h);
  ASSERT_EQ(tms.size(), 1u);
  const KXTM& tm = tms[0];
  EXPECT_EQ(std::string(tm.Structid, 4), "TM  ");
  EXPECT_EQ(tm.Version, 1);
  // Compared in full to check the padding too: 2 characters of name and 46 blanks fill the 48 of
  // the field.
  EXPECT_EQ(std::string(tm.QName, 48), "TQ" + std::string(46, ' '));
  EXPECT_EQ(name_from_field(tm.ProcessName, 48), "APP");
  EXPECT_EQ(name_from_field(tm.TriggerData, 64), "trigger-data");
  EXPECT_EQ(tm.ApplType, KXAT_SCRIPT);
  EXPECT_EQ(name_from_field(tm.ApplId, 256), "/opt/apps/worker.rexx");
  EXPECT_EQ(name_from_field(tm.EnvData, 128), "ENV=1");
  EXPECT_EQ(name_from_field(tm.UserData, 128), "user data");

  // Emptied and filled again: another trigger.  Not while a getter has it open.
  drain(h, "TQ");
  ASSERT_EQ(put(h, out, "c"), kOk);
  EXPECT_EQ(trigger_messages(h).size(), 1u);
  KXHOBJ in = open_ok(h, "TQ", KXOO_INPUT_SHARED);
  // Takes "c", so that "d" does arrive on an empty queue and only the open input handle can hold
  // the trigger back.
  while (get(h, in).codes == kOk) {
  }
  ASSERT_EQ(put(h, out, "d"), kOk);
  EXPECT_EQ(trigger_messages(h).size(), 0u);
}

TEST_P(TriggerTest, EveryFiresForEachMessageOfEnoughPriority) {
  triggered(KXTT_EVERY, {{QueueInt::kTriggerMsgPriority, 5}});
  KXHCONN h = connect_ok();
  KXHOBJ out = open_ok(h, "TQ", KXOO_OUTPUT | KXOO_INPUT_SHARED);  // open input does not matter
  for (KXLONG priority : {5, 4, 9, 0, 6}) {
    KXMD md;
    kx_init_md(&md);
    md.Priority = priority;
    ASSERT_EQ(put(h, out, "m", 0, &md), kOk);
  }
  // 5, 9 and 6 fire, as the limit of 5 counts as enough; 4 and 0 are below it.
  EXPECT_EQ(trigger_messages(h).size(), 3u);
}

TEST_P(TriggerTest, DepthFiresOnceThenSwitchesTriggeringOff) {
  triggered(KXTT_DEPTH, {{QueueInt::kTriggerDepth, 3}});
  KXHCONN h = connect_ok();
  KXHOBJ out = open_ok(h, "TQ", KXOO_OUTPUT);
  // Two messages stay one short of the trigger depth of 3.
  for (int i = 0; i < 2; ++i) ASSERT_EQ(put(h, out, "m"), kOk);
  EXPECT_EQ(trigger_messages(h).size(), 0u);
  // The first of these is the third message and fires. The next two find triggering switched off,
  // so 5 messages gave one trigger.
  for (int i = 0; i < 3; ++i) ASSERT_EQ(put(h, out, "m"), kOk);
  EXPECT_EQ(trigger_messages(h).size(), 1u);
  KXHOBJ inq = open_ok(h, "TQ", KXOO_INQUIRE | KXOO_SET);
  KXLONG selector = KXIA_TRIGGER_CONTROL;
  KXLONG value = -1;
  Codes c{};
  KXINQ(h, inq, 1, &selector, 1, &value, 0, nullptr, &c.cc, &c.reason);
  // Firing changed the attribute of the queue itself, which is why an inquiry can see it.
  EXPECT_EQ(value, KXTC_OFF);
  // Switched on again by the application, the next put at depth fires again.
  value = KXTC_ON;
  KXSET(h, inq, 1, &selector, 1, &value, 0, nullptr, &c.cc, &c.reason);
  ASSERT_EQ(c, kOk);
  // This is the sixth message: a depth beyond 3 fires as well, not only the step from 2 to 3.
  ASSERT_EQ(put(h, out, "m"), kOk);
  EXPECT_EQ(trigger_messages(h).size(), 1u);
}

TEST_P(TriggerTest, SyncpointPutsTriggerAtCommitAndNotAfterBackout) {
  triggered(KXTT_FIRST);
  KXHCONN h = connect_ok();
  // INITQ is read through a second connection, so that reading it stays apart from the unit h has
  // open.
  KXHCONN monitor = connect_ok();
  KXHOBJ out = open_ok(h, "TQ", KXOO_OUTPUT);
  Codes c{};
  ASSERT_EQ(put(h, out, "a", KXPMO_SYNCPOINT), kOk);
  EXPECT_EQ(trigger_messages(monitor).size(), 0u);
  KXBACK(h, &c.cc, &c.reason);
  ASSERT_EQ(c, kOk);
  EXPECT_EQ(trigger_messages(monitor).size(), 0u);
  // The backout left the queue empty again, so this put can fire a trigger of type FIRST, but only
  // once it is committed.
  ASSERT_EQ(put(h, out, "b", KXPMO_SYNCPOINT), kOk);
  EXPECT_EQ(trigger_messages(monitor).size(), 0u);
  KXCMIT(h, &c.cc, &c.reason);
  ASSERT_EQ(c, kOk);
  EXPECT_EQ(trigger_messages(monitor).size(), 1u);
}

TEST_P(TriggerTest, NoTriggerWithoutItsPartsAndFullInitiationQueueDeadLetters) {
  // Each case leaves out or misnames one part of the trigger; what names the case in a failure
  // message.
  struct Case {
    const char* what;
    std::vector<QueueTextChange> texts;
  };
  const Case cases[] = {
      {"no process", {{QueueText::kInitiationQueue, "INITQ"}}},
      {"unknown process",
       {{QueueText::kInitiationQueue, "INITQ"}, {QueueText::kProcessName, "NOPE"}}},
      {"no initiation queue", {{QueueText::kProcessName, "APP"}}},
      {"unknown initiation queue",
       {{QueueText::kInitiationQueue, "NOPE"}, {QueueText::kProcessName, "APP"}}},
  };
  KXHCONN h = connect_ok();
  int n = 0;
  for (const Case& each : cases) {
    // Gives TQ0 to TQ3, which leaves the name TQ free for triggered() further down.
    std::string name = "TQ" + std::to_string(n++);
    // With type EVERY each put would fire if the parts were complete, so a count of 0 comes from
    // the part at fault.
    define(name, {{QueueInt::kTriggerControl, KXTC_ON}, {QueueInt::kTriggerType, KXTT_EVERY}},
           each.texts);
    KXHOBJ out = open_ok(h, name, KXOO_OUTPUT);
    // The put itself succeeds: the putting program is not told that no trigger could be made.
    ASSERT_EQ(put(h, out, "m"), kOk) << each.what;
    EXPECT_EQ(trigger_messages(h).size(), 0u) << each.what;
  }
  triggered(KXTT_EVERY);
  KXHOBJ initq = open_ok(h, "INITQ", KXOO_SET);
  KXLONG selector = KXIA_INHIBIT_PUT;
  // INITQ is made to refuse the trigger message by inhibiting puts, not by filling it, so that is
  // the reason expected in the dead-letter header.
  KXLONG value = KXQA_PUT_INHIBITED;
  Codes c{};
  KXSET(h, initq, 1, &selector, 1, &value, 0, nullptr, &c.cc, &c.reason);
  ASSERT_EQ(c, kOk);
  KXHOBJ out = open_ok(h, "TQ", KXOO_OUTPUT);
  // Succeeds although the trigger message cannot reach INITQ; that message goes to the dead-letter
  // queue instead.
  ASSERT_EQ(put(h, out, "m"), kOk);
  auto dead = drain(h, std::string(kDeadLetterQueue));
  ASSERT_EQ(dead.size(), 1u);
  KXDLH dlh;
  // The dead letter starts with the KXDLH, and the refused KXTM follows it unchanged in size. The
  // header's Format therefore names the trigger message, not the header.
  std::memcpy(&dlh, dead[0].data.data(), sizeof dlh);
  EXPECT_EQ(dlh.Reason, KXRC_PUT_INHIBITED);
  EXPECT_EQ(name_from_field(dlh.DestQName, 48), "INITQ");
  EXPECT_EQ(std::string(dlh.Format, 8), KXFMT_TRIGGER);
  EXPECT_EQ(dead[0].data.size(), sizeof(KXDLH) + sizeof(KXTM));
}

TEST_P(TriggerTest, ProcessDefinitionsOpenForInquire) {
  KXHCONN h = connect_ok();
  KXHOBJ p = 0;
  // The object type makes APP be looked up as a process; no queue of that name is defined here.
  ASSERT_EQ(open(h, "APP", KXOO_INQUIRE, &p, KXOT_PROCESS), kOk);
  KXLONG selectors[] = {KXIA_APPL_TYPE, KXCA_PROCESS_NAME, KXCA_APPL_ID, KXCA_USER_DATA};
  KXLONG type = 0;
  // Room for the three character attributes, 432 in all. They come back to back in the order of
  // their selectors, without terminators: the name at 0, the application at 48 and the user data
  // at 48 + 256 = 304.
  std::string chars(48 + 256 + 128, '\0');
  Codes c{};
  // Four selectors but one integer slot: only the application type is a number, and the other
  // three go to the character buffer.
  KXINQ(h, p, 4, selectors, 1, &type, static_cast<KXLONG>(chars.size()), chars.data(), &c.cc,
        &c.reason);
  ASSERT_EQ(c, kOk);
  EXPECT_EQ(type, KXAT_SCRIPT);
  EXPECT_EQ(name_from_field(chars.data(), 48), "APP");
  EXPECT_EQ(name_from_field(chars.data() + 48, 256), "/opt/apps/worker.rexx");
  EXPECT_EQ(name_from_field(chars.data() + 304, 128), "user data");
}

KXQM_ON_EVERY_STORE(TriggerTest);

}  // namespace
}  // namespace kxqm::test
