// kxqm_channel_test.cpp: kxqm channel --continuous, run as a program the
// way a service runs it: it waits for messages for as long as it runs,
// starts again after a failure, and ends with status 0 when told to stop.
#include <signal.h>

#include <memory>

#include "engine/channel_endpoint.h"
#include "engine/defaults.h"
#include "kxqm_runner.h"
#include "qm_fixture.h"

namespace kxqm::test {
namespace {

class KxqmChannelTest : public QmTest, public KxqmRunner {
 protected:
  const std::string& home() const override { return home_; }
};

TEST_P(KxqmChannelTest, ContinuousChannelWaitsRetriesAndStopsCleanly) {
  // QM1 sends to QM2 through transmission queue QM2; QM2 is not there yet.
  ASSERT_EQ(kxqm({"define", "QM1", "QM2", "--usage", "transmission"}).status, 0);
  ASSERT_EQ(kxqm({"define", "QM1", "TO.QM2", "--type", "remote", "--remote-queue", "ARRIVALS",
                  "--remote-qmgr", "QM2"})
                .status,
            0);
  ASSERT_EQ(kxqm({"put", "QM1", "TO.QM2", "early"}).status, 0);
  // This process holds the channel until QM2 has its queue, so that the
  // channel cannot reach QM2 between its creation and ARRIVALS' definition
  // and send the waiting message to the dead-letter queue.
  std::unique_ptr<ChannelEndpoint> holder;
  ASSERT_FALSE(ChannelEndpoint::connect("QM1", &holder).failed());
  ASSERT_FALSE(holder->claim_channel("QM2").failed());
  Background channel =
      start_kxqm({"channel", "QM1", "QM2", "QM2", "--continuous", "--retry", "0.2"});
  ASSERT_GT(channel.pid, 0);
  auto said = [&](const std::string& what) {
    return eventually([&] { return errors_so_far(channel).find(what) != std::string::npos; });
  };
  ASSERT_TRUE(said("starting it again in 0.2 s")) << errors_so_far(channel);

  // Once QM2 is there and the channel free, the waiting message goes, and
  // so does every later one.
  ASSERT_TRUE(create_qmgr("QM2", "receiver").ok);
  define_queue(default_local_queue("ARRIVALS"), "QM2");
  ASSERT_TRUE(said("being run by another process")) << errors_so_far(channel);
  holder->release_channel("QM2");
  holder.reset();
  KXHCONN h2 = connect_ok("QM2");
  ASSERT_TRUE(eventually([&] { return depth(h2, "ARRIVALS") == 1; })) << errors_so_far(channel);
  ASSERT_TRUE(said("moving messages again")) << errors_so_far(channel);
  ASSERT_EQ(kxqm({"put", "QM1", "TO.QM2", "later", "and later"}).status, 0);
  ASSERT_TRUE(eventually([&] { return depth(h2, "ARRIVALS") == 3; }));

  ASSERT_EQ(kill(channel.pid, SIGTERM), 0);
  CommandRun r = finish(channel);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "channel QM2: moved 3 message(s)\n");
  KXHCONN h1 = connect_ok();
  EXPECT_EQ(depth(h1, "QM2"), 0);
}

TEST_P(KxqmChannelTest, ContinuousGoesWithoutWait) {
  for (const std::vector<std::string>& wrong :
       {std::vector<std::string>{"channel", "QM1", "Q1", "QM2", "--continuous", "--wait", "5"},
        {"channel", "QM1", "Q1", "QM2", "--retry", "5"},
        {"channel", "QM1", "Q1", "QM2", "--continuous", "--retry", "0"}}) {
    CommandRun r = kxqm(wrong);
    EXPECT_EQ(r.status, 2) << wrong[5] << ": " << r.err;
  }
}

KXQM_ON_EVERY_STORE(KxqmChannelTest);

}  // namespace
}  // namespace kxqm::test
