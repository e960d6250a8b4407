// event_test.cpp: event messages: which conditions produce them, on which
// event queue, with which parameters, and only when switched on.
#include <map>
#include <variant>

#include "engine/defaults.h"
#include "engine/names.h"
#include "qm_fixture.h"

namespace kxqm::test {
namespace {

// An event message taken apart: header fields and parameters by identifier.
struct Event {
  KXCFH header{};
  // Keyed by parameter identifier, so a second parameter with the same identifier would replace
  // the first.
  std::map<KXLONG, std::variant<KXLONG, std::string>> parameters;
  std::string text(KXLONG id) const {
    auto it = parameters.find(id);
    return it == parameters.end() ? "<none>"
                                  : name_from_field(std::get<std::string>(it->second).data(),
                                                    std::get<std::string>(it->second).size());
  }
  // The -999 for an absent parameter fails the checks below, including the one that only asks for
  // a value of at least 0.
  KXLONG number(KXLONG id) const {
    auto it = parameters.find(id);
    return it == parameters.end() ? -999 : std::get<KXLONG>(it->second);
  }
};

// Walks the parameters behind the fixed header, each of which states its own length. The function
// returns a value, so gtest's ASSERT macros cannot be used; each EXPECT that guards a copy of
// fixed size is followed by an explicit return or break.
Event parse_event(const std::string& data) {
  Event e;
  EXPECT_GE(data.size(), sizeof(KXCFH));
  if (data.size() < sizeof(KXCFH)) return e;
  std::memcpy(&e.header, data.data(), sizeof e.header);
  std::size_t at = sizeof(KXCFH);
  for (KXLONG i = 0; i < e.header.ParameterCount; ++i) {
    // The leading fields shared by the parameter structures: [0] is the type, [1] the length of
    // the whole parameter.
    KXLONG common[3];
    EXPECT_LE(at + sizeof common, data.size());
    if (at + sizeof common > data.size()) break;
    std::memcpy(common, data.data() + at, sizeof common);
    EXPECT_LE(at + static_cast<std::size_t>(common[1]), data.size());
    if (common[0] == KXCFT_INTEGER) {
      // Copied out instead of cast in place, because a parameter may start at an offset that is
      // not aligned for the structure.
      KXCFIN p;
      std::memcpy(&p, data.data() + at, sizeof p);
      e.parameters[p.Parameter] = p.Value;
    } else if (common[0] == KXCFT_STRING) {
      KXCFST p;
      std::memcpy(&p, data.data() + at, sizeof p);
      // The text follows the fixed part directly. StrucLength may be larger than both together,
      // and only StringLength bytes are kept.
      EXPECT_LE(sizeof p + static_cast<std::size_t>(p.StringLength),
                static_cast<std::size_t>(p.StrucLength));
      e.parameters[p.Parameter] =
          data.substr(at + sizeof p, static_cast<std::size_t>(p.StringLength));
    } else {
      ADD_FAILURE() << "unexpected parameter type " << common[0];
    }
    // Steps by the stated length, not by what was read, so padding after a string and parameters
    // of unexpected type are passed over.
    at += static_cast<std::size_t>(common[1]);
  }
  // The counted parameters must end exactly where the message does.
  EXPECT_EQ(at, data.size());
  return e;
}

class EventTest : public QmTest {
 protected:
  std::vector<Event> events(KXHCONN h, std::string_view queue) {
    std::vector<Event> out;
    for (const Got& g : drain(h, std::string(queue))) {
      // Format is compared as exactly 8 bytes without relying on a terminating null, so any
      // padding counts.
      EXPECT_EQ(std::string(g.md.Format, 8), KXFMT_EVENT);
      out.push_back(parse_event(g.data));
    }
    return out;
  }
  // These are the queue manager's switches; the depth test below also sets a switch on the queue
  // itself.
  void all_events_on() {
    alter_qmgr([](QmgrDefinition& d) {
      for (QmgrInt a : {QmgrInt::kInhibitEvent, QmgrInt::kLocalEvent, QmgrInt::kRemoteEvent,
                        QmgrInt::kPerformanceEvent, QmgrInt::kChannelEvent})
        d.set(a, KXEVR_ENABLED);
    });
  }
};

TEST_P(EventTest, NothingIsReportedWhileTheSwitchesAreOff) {
  // With room for one message the second put finds the queue full. Inhibiting gets does not stop
  // the open for input; it shows only at the get.
  define("SMALL", {{QueueInt::kMaxDepth, 1}, {QueueInt::kInhibitGet, 1}});
  KXHCONN h = connect_ok();
  KXHOBJ o = 0;
  EXPECT_EQ(open(h, "NO.SUCH", KXOO_OUTPUT, &o), failed(KXRC_UNKNOWN_OBJECT_NAME));
  KXHOBJ s = open_ok(h, "SMALL", KXOO_OUTPUT | KXOO_INPUT_SHARED);
  ASSERT_EQ(put(h, s, "1"), kOk);
  EXPECT_EQ(put(h, s, "2"), failed(KXRC_Q_FULL));
  EXPECT_EQ(get(h, s).codes, failed(KXRC_GET_INHIBITED));
  EXPECT_TRUE(events(h, kQmgrEventQueue).empty());
  EXPECT_TRUE(events(h, kPerfmEventQueue).empty());
}

TEST_P(EventTest, QueueManagerEventsNameTheQueueAndTheApplication) {
  all_events_on();
  define("LOCKED", {{QueueInt::kInhibitGet, 1}, {QueueInt::kInhibitPut, 1}});
  KXHCONN h = connect_ok();
  KXHOBJ o = 0;
  EXPECT_EQ(open(h, "NO.SUCH", KXOO_OUTPUT, &o), failed(KXRC_UNKNOWN_OBJECT_NAME));
  KXHOBJ l = open_ok(h, "LOCKED", KXOO_OUTPUT | KXOO_INPUT_SHARED);
  EXPECT_EQ(put(h, l, "x"), failed(KXRC_PUT_INHIBITED));
  EXPECT_EQ(get(h, l).codes, failed(KXRC_GET_INHIBITED));
  // The definition exists but names a queue manager that is not known here, so the open fails for
  // another reason than NO.SUCH did.
  define_queue(default_remote_queue("R.QM9", "T", "QM9"));
  EXPECT_EQ(open(h, "R.QM9", KXOO_OUTPUT, &o), failed(KXRC_UNKNOWN_REMOTE_Q_MGR));
  auto got = events(h, kQmgrEventQueue);
  // Must stop the test on a mismatch, since the loop indexes the two arrays of four by position.
  ASSERT_EQ(got.size(), 4u);
  const KXLONG reasons[] = {KXRC_UNKNOWN_OBJECT_NAME, KXRC_PUT_INHIBITED, KXRC_GET_INHIBITED,
                            KXRC_UNKNOWN_REMOTE_Q_MGR};
  const char* queues[] = {"NO.SUCH", "LOCKED", "LOCKED", "R.QM9"};
  for (std::size_t i = 0; i < got.size(); ++i) {
    const Event& e = got[i];
    EXPECT_EQ(e.header.Type, KXCFT_EVENT);
    EXPECT_EQ(e.header.Command, KXCMD_Q_MGR_EVENT);
    EXPECT_EQ(e.header.Reason, reasons[i]);
    EXPECT_EQ(e.text(KXCA_Q_MGR_NAME), "QM1");
    EXPECT_EQ(e.text(KXCA_Q_NAME), queues[i]);
    EXPECT_EQ(e.number(KXIA_APPL_TYPE), KXAT_DEFAULT);
    EXPECT_NE(e.text(KXCACF_APPL_NAME), "<none>");
  }
}

TEST_P(EventTest, DepthEventsFireOnceAtEachCrossingAndCarryStatistics) {
  all_events_on();
  // The limits are percentages of the maximum depth: 80 of 10 messages is 8, and 20 is 2.
  define("WATCHED", {{QueueInt::kMaxDepth, 10},
                     {QueueInt::kDepthHighEvent, KXEVR_ENABLED},
                     {QueueInt::kDepthHighLimit, 80},
                     {QueueInt::kDepthLowLimit, 20}});
  KXHCONN h = connect_ok();
  KXHOBJ q = open_ok(h, "WATCHED", KXOO_OUTPUT | KXOO_INPUT_SHARED);
  for (int i = 0; i < 10; ++i) ASSERT_EQ(put(h, q, "m"), kOk);
  EXPECT_EQ(put(h, q, "m"), failed(KXRC_Q_FULL));
  EXPECT_EQ(put(h, q, "m"), failed(KXRC_Q_FULL));  // reported once
  // Leaves one message; the eighth get brings the depth down to 2.
  for (int i = 0; i < 9; ++i) ASSERT_EQ(get(h, q).codes, kOk);
  // From 1 up to 9: the seventh put reaches 8, and the queue does not fill again.
  for (int i = 0; i < 8; ++i) ASSERT_EQ(put(h, q, "m"), kOk);
  auto got = events(h, kPerfmEventQueue);
  std::vector<KXLONG> reasons;
  for (const auto& e : got) {
    EXPECT_EQ(e.header.Command, KXCMD_PERFM_EVENT);
    EXPECT_EQ(e.text(KXCA_BASE_Q_NAME), "WATCHED");
    EXPECT_EQ(e.text(KXCA_Q_MGR_NAME), "QM1");
    reasons.push_back(e.header.Reason);
  }
  // High at 8 of 10, full at the 11th put, low at 2, high again at 8.
  EXPECT_EQ(reasons, (std::vector<KXLONG>{KXRC_Q_DEPTH_HIGH, KXRC_Q_FULL, KXRC_Q_DEPTH_LOW,
                                          KXRC_Q_DEPTH_HIGH}));
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0].number(KXIA_MSG_ENQ_COUNT), 8);
  EXPECT_EQ(got[0].number(KXIA_HIGH_Q_DEPTH), 8);
  EXPECT_EQ(got[1].number(KXIA_MSG_ENQ_COUNT), 2);  // counted again from the first event
  // Eight gets took the depth from 10 to 2, and the highest depth in that span was the full 10.
  EXPECT_EQ(got[2].number(KXIA_MSG_DEQ_COUNT), 8);
  EXPECT_EQ(got[2].number(KXIA_HIGH_Q_DEPTH), 10);
  EXPECT_GE(got[3].number(KXIA_TIME_SINCE_RESET), 0);
}

KXQM_ON_EVERY_STORE(EventTest);

}  // namespace
}  // namespace kxqm::test
