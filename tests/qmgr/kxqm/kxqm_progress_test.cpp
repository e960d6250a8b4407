// kxqm_progress_test.cpp: the progress that kxqm clear and kxqm channel
// show on long runs: counted in place on a terminal, nothing at all when
// standard error is a file, and the same result either way.  A clear goes
// in batches (kClearBatch) inside one transaction; these tests also check
// that it still removes every message and leaves the queue usable.
#include "engine/defaults.h"
#include "kxqm_runner.h"
#include "qm_fixture.h"
#include "store/store.h"

namespace kxqm::test {
namespace {

// More messages than two batches of a clear.
constexpr int kMany = static_cast<int>(2 * kClearBatch + kClearBatch / 2);

std::string numbered_lines(int count) {
  std::string lines;
  for (int i = 0; i < count; ++i) lines += "message " + std::to_string(i) + "\n";
  return lines;
}

class KxqmProgressTest : public QmTest, public KxqmRunner {
 protected:
  const std::string& home() const override { return home_; }

  void fill(const std::string& queue, int count) {
    CommandRun put = kxqm({"put", "QM1", queue}, numbered_lines(count));
    ASSERT_EQ(put.status, 0) << put.err;
  }

  // A second queue manager with a transmission queue for it on QM1, and a
  // remote queue that sends to TARGET there.
  void two_queue_managers() {
    ASSERT_TRUE(create_qmgr("QM2", "receiving side").ok);
    QueueDefinition xmit = default_local_queue("QM2");
    xmit.set(QueueInt::kUsage, KXUS_TRANSMISSION);
    define_queue(xmit);
    define_queue(default_remote_queue("TO.TARGET", "TARGET", "QM2"));
    define_queue(default_local_queue("TARGET"), "QM2");
  }
};

TEST_P(KxqmProgressTest, ClearIsSilentWhenNotOnATerminalAndRemovesEverything) {
  fill("Q1", kMany);
  CommandRun r = kxqm({"clear", "QM1", "Q1"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "cleared " + std::to_string(kMany) + " message(s) from Q1\n");
  KXHCONN h = connect_ok();
  EXPECT_EQ(depth(h, "Q1"), 0);
  KXHOBJ q = open_ok(h, "Q1", KXOO_INPUT_SHARED | KXOO_OUTPUT);
  EXPECT_EQ(get(h, q).codes, failed(KXRC_NO_MSG_AVAILABLE));
  // The depth the queue keeps is right afterwards: puts count from zero.
  ASSERT_EQ(put(h, q, "after"), kOk);
  EXPECT_EQ(depth(h, "Q1"), 1);
}

TEST_P(KxqmProgressTest, ClearCountsInPlaceOnATerminal) {
  fill("Q1", kMany);
  CommandRun r = kxqm_on_terminal({"clear", "QM1", "Q1"});
  ASSERT_EQ(r.status, 0) << r.out;
  const std::string total = std::to_string(kMany);
  // The first batch is shown at once; every line starts by erasing the last.
  EXPECT_NE(r.out.find("\r\x1b[Kcleared " + std::to_string(kClearBatch) + " of " + total +
                       " messages (40%)"),
            std::string::npos)
      << r.out;
  // The progress is erased before the result is printed.
  const std::string result = "\r\x1b[Kcleared " + total + " message(s) from Q1\r\n";
  ASSERT_GE(r.out.size(), result.size());
  EXPECT_EQ(r.out.substr(r.out.size() - result.size()), result) << r.out;
  KXHCONN h = connect_ok();
  EXPECT_EQ(depth(h, "Q1"), 0);
}

TEST_P(KxqmProgressTest, AClearThatIsRefusedRemovesNothing) {
  fill("Q1", kMany);
  KXHCONN h = connect_ok();
  KXHOBJ q = open_ok(h, "Q1", KXOO_INPUT_SHARED);
  CommandRun r = kxqm({"clear", "QM1", "Q1"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("close it first (see 'kxqm show QM1 Q1')"), std::string::npos) << r.err;
  EXPECT_EQ(depth(h, "Q1"), kMany);
  Codes c{};
  KXCLOSE(h, &q, KXCO_NONE, &c.cc, &c.reason);
}

TEST_P(KxqmProgressTest, ChannelCountsInPlaceOnlyOnATerminal) {
  two_queue_managers();
  fill("TO.TARGET", 120);
  CommandRun quiet = kxqm({"channel", "QM1", "QM2", "QM2", "--batch", "50"});
  ASSERT_EQ(quiet.status, 0) << quiet.err;
  EXPECT_EQ(quiet.err, "");
  EXPECT_EQ(quiet.out, "channel QM2: moved 120 message(s)\n");

  fill("TO.TARGET", 120);
  CommandRun shown = kxqm_on_terminal({"channel", "QM1", "QM2", "QM2", "--batch", "50"});
  ASSERT_EQ(shown.status, 0) << shown.out;
  EXPECT_NE(shown.out.find("\r\x1b[Kchannel QM2: moved 50 message(s), 70 left"), std::string::npos)
      << shown.out;
  const std::string result = "\r\x1b[Kchannel QM2: moved 120 message(s)\r\n";
  ASSERT_GE(shown.out.size(), result.size());
  EXPECT_EQ(shown.out.substr(shown.out.size() - result.size()), result) << shown.out;
  KXHCONN h = connect_ok("QM2");
  EXPECT_EQ(depth(h, "TARGET"), 240);
}

KXQM_ON_EVERY_STORE(KxqmProgressTest);

}  // namespace
}  // namespace kxqm::test
