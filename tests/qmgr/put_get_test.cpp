// put_get_test.cpp: putting and getting messages outside units of work.
#include <unistd.h>

#include <cctype>
#include <set>

#include "qm_fixture.h"

namespace kxqm::test {
namespace {

using PutGetTest = QmTest;

// Puts messages and gets them back without a syncpoint, checking the data, the descriptor and the
// order of delivery. Most tests open one handle for output and another for input on the same
// queue, so what is put through the first is seen through the second. The put helper writes
// assigned values back into the caller's descriptor, and the tests use these to compare with, or
// select, the message that is got. Queues with special attributes are defined before the
// connection is made.
TEST_P(PutGetTest, MessageComesBackWithItsDescriptor) {
  KXHCONN h = connect_ok();
  KXHOBJ out = open_ok(h, "Q1", KXOO_OUTPUT);
  KXHOBJ in = open_ok(h, "Q1", KXOO_INPUT_SHARED);
  KXMD md;
  kx_init_md(&md);
  std::memcpy(md.Format, "KXSTR   ", 8);
  std::memcpy(md.CorrelId, "correlation-id-24-bytes!", 24);
  // The explicit length of 11 keeps the embedded zero byte, which would otherwise end the string
  // after "hello".
  std::string data("hello\0world", 11);
  ASSERT_EQ(put(h, out, data, 0, &md), kOk);
  // The put filled in what the queue manager assigns.
  EXPECT_NE(std::memcmp(md.MsgId, std::string(24, '\0').data(), 24), 0);
  EXPECT_EQ(md.Priority, 0);
  EXPECT_EQ(md.Persistence, KXPER_NOT_PERSISTENT);
  EXPECT_EQ(md.PutApplType, KXAT_DEFAULT);
  for (char c : std::string(md.PutDate, 8))
    EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(c)));
  for (char c : std::string(md.PutTime, 8))
    EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(c)));

  Got g = get(h, in);
  ASSERT_EQ(g.codes, kOk);
  EXPECT_EQ(g.data, data);
  EXPECT_EQ(g.data_length, 11);
  EXPECT_EQ(std::memcmp(g.md.MsgId, md.MsgId, 24), 0);
  EXPECT_EQ(std::memcmp(g.md.CorrelId, md.CorrelId, 24), 0);
  EXPECT_EQ(std::string(g.md.Format, 8), "KXSTR   ");
  EXPECT_EQ(std::string(g.md.PutDate, 8), std::string(md.PutDate, 8));
  // The first get removed the message, so the second finds the queue empty.
  EXPECT_EQ(get(h, in).codes, failed(KXRC_NO_MSG_AVAILABLE));
}

TEST_P(PutGetTest, GeneratedMessageIdsAreUnique) {
  KXHCONN h = connect_ok();
  KXHOBJ out = open_ok(h, "Q1", KXOO_OUTPUT);
  std::set<std::string> ids;
  for (int i = 0; i < 50; ++i) {
    // A new descriptor each time, so the id written back by one put is not carried into the next.
    KXMD md;
    kx_init_md(&md);
    ASSERT_EQ(put(h, out, "x", 0, &md), kOk);
    ids.insert(std::string(reinterpret_cast<char*>(md.MsgId), 24));
  }
  // The set drops duplicates, so it reaches 50 only if all the ids differ.
  EXPECT_EQ(ids.size(), 50u);
}

TEST_P(PutGetTest, PriorityOrderThenArrival) {
  KXHCONN h = connect_ok();
  KXHOBJ out = open_ok(h, "Q1", KXOO_OUTPUT);
  KXHOBJ in = open_ok(h, "Q1", KXOO_INPUT_AS_Q_DEF);
  const std::pair<const char*, KXLONG> sent[] = {{"a", 1}, {"b", 5}, {"c", 1}, {"d", 5}, {"e", 0}};
  for (auto [text, priority] : sent) {
    KXMD md;
    kx_init_md(&md);
    md.Priority = priority;
    ASSERT_EQ(put(h, out, text, 0, &md), kOk);
  }
  std::string order;
  for (int i = 0; i < 5; ++i) order += get(h, in).data;
  // The priority 5 messages b and d come first, then a and c at 1, then e at 0; equal priorities
  // keep their order of arrival.
  EXPECT_EQ(order, "bdace");
}

TEST_P(PutGetTest, FifoQueueIgnoresPriority) {
  define("FIFO", {{QueueInt::kDeliverySequence, KXMDS_FIFO}});
  KXHCONN h = connect_ok();
  KXHOBJ out = open_ok(h, "FIFO", KXOO_OUTPUT);
  KXHOBJ in = open_ok(h, "FIFO", KXOO_INPUT_AS_Q_DEF);
  // Delivery by priority would give "bca", so these values tell the two sequences apart.
  for (auto [text, priority] : {std::pair{"a", 1}, {"b", 9}, {"c", 4}}) {
    KXMD md;
    kx_init_md(&md);
    md.Priority = priority;
    ASSERT_EQ(put(h, out, text, 0, &md), kOk);
  }
  std::string order;
  for (int i = 0; i < 3; ++i) order += get(h, in).data;
  EXPECT_EQ(order, "abc");
}

TEST_P(PutGetTest, SelectsByMessageIdAndCorrelationId) {
  KXHCONN h = connect_ok();
  KXHOBJ out = open_ok(h, "Q1", KXOO_OUTPUT);
  KXHOBJ in = open_ok(h, "Q1", KXOO_INPUT_AS_Q_DEF);
  // The descriptors are kept because the puts fill in the message ids that are used for selection
  // below.
  KXMD mds[3];
  const char* correl[] = {"AAAAAAAAAAAAAAAAAAAAAAAA", "BBBBBBBBBBBBBBBBBBBBBBBB",
                          "AAAAAAAAAAAAAAAAAAAAAAAA"};
  for (int i = 0; i < 3; ++i) {
    kx_init_md(&mds[i]);
    std::memcpy(mds[i].CorrelId, correl[i], 24);
    ASSERT_EQ(put(h, out, std::to_string(i), 0, &mds[i]), kOk);
  }
  KXMD want;
  kx_init_md(&want);
  std::memcpy(want.CorrelId, "BBBBBBBBBBBBBBBBBBBBBBBB", 24);
  // Message 0 arrived earlier but is passed over, as its correlation id differs. The message id
  // left at its initial value does not restrict the choice.
  EXPECT_EQ(get(h, in, 0, 100, &want).data, "1");
  // Messages 0 and 2 are still on the queue, but neither matches.
  EXPECT_EQ(get(h, in, 0, 100, &want).codes, failed(KXRC_NO_MSG_AVAILABLE));

  kx_init_md(&want);
  std::memcpy(want.MsgId, mds[2].MsgId, 24);
  EXPECT_EQ(get(h, in, 0, 100, &want).data, "2");

  // Both identifiers must match.
  kx_init_md(&want);
  // Message 0 is still there and its message id matches, so only the wrong correlation id can make
  // this get fail.
  std::memcpy(want.MsgId, mds[0].MsgId, 24);
  std::memcpy(want.CorrelId, "BBBBBBBBBBBBBBBBBBBBBBBB", 24);
  EXPECT_EQ(get(h, in, 0, 100, &want).codes, failed(KXRC_NO_MSG_AVAILABLE));
  std::memcpy(want.CorrelId, correl[0], 24);
  EXPECT_EQ(get(h, in, 0, 100, &want).data, "0");
}

TEST_P(PutGetTest, TruncationFailsOrIsAccepted) {
  KXHCONN h = connect_ok();
  KXHOBJ out = open_ok(h, "Q1", KXOO_OUTPUT);
  KXHOBJ in = open_ok(h, "Q1", KXOO_INPUT_AS_Q_DEF);
  ASSERT_EQ(put(h, out, "0123456789"), kOk);
  // The buffer holds 4 bytes, but the length reported is that of the whole message, which tells
  // the caller how much room to provide.
  Got g = get(h, in, 0, 4);
  EXPECT_EQ(g.codes, failed(KXRC_TRUNCATED_MSG_FAILED));
  EXPECT_EQ(g.data_length, 10);
  EXPECT_EQ(depth(h, "Q1"), 1);  // still there
  g = get(h, in, 0, 0);          // no buffer at all
  EXPECT_EQ(g.codes, failed(KXRC_TRUNCATED_MSG_FAILED));
  EXPECT_EQ(g.data_length, 10);
  g = get(h, in, KXGMO_ACCEPT_TRUNCATED_MSG, 4);
  EXPECT_EQ(g.codes, warned(KXRC_TRUNCATED_MSG_ACCEPTED));
  EXPECT_EQ(g.data, "0123");
  EXPECT_EQ(g.data_length, 10);
  EXPECT_EQ(depth(h, "Q1"), 0);  // removed
}

TEST_P(PutGetTest, EmptyMessage) {
  KXHCONN h = connect_ok();
  KXHOBJ out = open_ok(h, "Q1", KXOO_OUTPUT);
  KXHOBJ in = open_ok(h, "Q1", KXOO_INPUT_AS_Q_DEF);
  ASSERT_EQ(put(h, out, ""), kOk);
  // A buffer of length zero is enough here: with no data there is nothing to truncate, unlike the
  // zero-length get in the truncation test.
  Got g = get(h, in, 0, 0);
  EXPECT_EQ(g.codes, kOk);
  EXPECT_EQ(g.data_length, 0);
}

TEST_P(PutGetTest, DefaultsOfTheQueueApplyToPriorityAndPersistence) {
  define("DEFS", {{QueueInt::kDefPriority, 7}, {QueueInt::kDefPersistence, KXPER_PERSISTENT}});
  KXHCONN h = connect_ok();
  KXHOBJ out = open_ok(h, "DEFS", KXOO_OUTPUT);
  KXHOBJ in = open_ok(h, "DEFS", KXOO_INPUT_AS_Q_DEF);
  KXMD md;
  kx_init_md(&md);
  // The descriptor names neither priority nor persistence, so the put takes both from the queue
  // and writes the resolved values back.
  ASSERT_EQ(put(h, out, "x", 0, &md), kOk);
  EXPECT_EQ(md.Priority, 7);
  EXPECT_EQ(md.Persistence, KXPER_PERSISTENT);
  Got g = get(h, in);
  EXPECT_EQ(g.md.Priority, 7);
  EXPECT_EQ(g.md.Persistence, KXPER_PERSISTENT);
  // A priority above the maximum is put at the maximum, with a warning.
  kx_init_md(&md);
  md.Priority = 12;
  EXPECT_EQ(put(h, out, "y", 0, &md), warned(KXRC_PRIORITY_EXCEEDS_MAXIMUM));
  EXPECT_EQ(get(h, in).md.Priority, 9);
}

TEST_P(PutGetTest, ExpiredMessagesAreNeverDelivered) {
  KXHCONN h = connect_ok();
  KXHOBJ out = open_ok(h, "Q1", KXOO_OUTPUT);
  KXHOBJ in = open_ok(h, "Q1", KXOO_INPUT_AS_Q_DEF | KXOO_BROWSE);
  KXMD md;
  kx_init_md(&md);
  md.Expiry = 1;  // a tenth of a second
  ASSERT_EQ(put(h, out, "short-lived", 0, &md), kOk);
  // This message stands behind the one about to expire, so the browse and the get must both step
  // over the first to reach it.
  ASSERT_EQ(put(h, out, "lasting"), kOk);
  // A quarter of a second comfortably outlasts the expiry of 100 ms.
  usleep(250000);
  // Browsing leaves the message on the queue, so the get that follows can still return it.
  EXPECT_EQ(get(h, in, KXGMO_BROWSE_FIRST).data, "lasting");
  EXPECT_EQ(get(h, in).data, "lasting");
  EXPECT_EQ(get(h, in).codes, failed(KXRC_NO_MSG_AVAILABLE));
  // The expired message no longer counts towards the depth either.
  EXPECT_EQ(depth(h, "Q1"), 0);
}

KXQM_ON_EVERY_STORE(PutGetTest);

}  // namespace
}  // namespace kxqm::test
