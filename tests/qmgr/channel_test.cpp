// channel_test.cpp: the channel between two queue managers, run as the
// kxqm command: delivery, dead letters, stopping, events, and exactly-once
// delivery when the channel process is killed at random moments.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <random>
#include <thread>

#include "engine/channel_endpoint.h"
#include "engine/defaults.h"
#include "engine/names.h"
#include "process_util.h"
#include "qm_fixture.h"

// Handed to posix_spawn so that the channel process runs with the same environment as the test.
// POSIX leaves this declaration to the program.
extern char** environ;

namespace kxqm::test {
namespace {

// QM1 sends and QM2 receives. Messages put to the remote queues TO.TARGET and TO.NOWHERE wait on
// QM1's transmission queue, itself named QM2, until a channel process moves them. That process is
// the real kxqm command, so the tests judge it by its exit status, its log and what is on the
// queues afterwards.
class ChannelTest : public QmTest {
 protected:
  void SetUp() override {
    QmTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(create_qmgr("QM2", "receiving side").ok);
    define("QM2", {{QueueInt::kUsage, KXUS_TRANSMISSION}, {QueueInt::kMaxDepth, 100000}});
    define_queue(default_remote_queue("TO.TARGET", "TARGET", "QM2"));
    // The target queue is deliberately not defined on QM2, which makes messages sent here
    // undeliverable.
    define_queue(default_remote_queue("TO.NOWHERE", "NO.SUCH.QUEUE", "QM2"));
    define("TARGET", {{QueueInt::kMaxDepth, 100000}}, {}, "QM2");
  }

  // Starts from the default local queue, so a call names only the attributes that differ. The
  // queue manager comes last, so defining a plain queue on QM2 means passing two empty lists
  // first.
  void define(const std::string& name, std::vector<QueueIntChange> ints = {},
              std::vector<QueueTextChange> texts = {}, const std::string& qmgr = "QM1") {
    QueueDefinition q = default_local_queue(name);
    for (const auto& c : ints) q.set(c.attribute, c.value);
    for (const auto& c : texts) q.set_text(c.attribute, c.value);
    define_queue(q, qmgr);
  }

  // Starts the channel and returns at once. The caller owns the process and has to wait for it, or
  // it stays behind as a zombie.
  pid_t spawn_channel(std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {KXQM_BINARY, "channel", "QM1", "QM2", "QM2"};
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    // These pointers lead into the strings of args, so args must not change between here and the
    // spawn.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    std::string log = home_ + "/channel.log";
    // Output and errors are opened separately on the same file, and two channels may run at once;
    // appending keeps them from overwriting each other. The log also grows across the runs of a
    // test, which later searches it.
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    pid_t pid = -1;
    EXPECT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
  }

  // Runs the channel to its end; its exit status.
  int run_channel(std::vector<std::string> extra = {}) {
    pid_t pid = spawn_channel(std::move(extra));
    int status = 0;
    waitpid(pid, &status, 0);
    // -1 stands for an end by signal and cannot be mistaken for an exit status, which is never
    // negative.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // The bodies are the prefix and a running number, so the messages of one call can be told apart:
  // "msg " with a count of 3 gives "msg 0" to "msg 2".
  void put_remote(KXHCONN h, const std::string& queue, int count, const std::string& prefix) {
    KXHOBJ o = open_ok(h, queue, KXOO_OUTPUT);
    for (int i = 0; i < count; ++i) {
      // Set up anew for each message, so nothing a put writes into the descriptor carries over to
      // the next.
      KXMD md;
      kx_init_md(&md);
      md.Persistence = KXPER_PERSISTENT;
      ASSERT_EQ(put(h, o, prefix + std::to_string(i), 0, &md), kOk);
    }
  }
};

TEST_P(ChannelTest, DeliversMessagesWithTheirDescriptors) {
  KXHCONN h = connect_ok();
  KXHOBJ o = open_ok(h, "TO.TARGET", KXOO_OUTPUT);
  KXMD sent;
  kx_init_md(&sent);
  std::memcpy(sent.Format, KXFMT_STRING, 8);
  std::memcpy(sent.CorrelId, "CORREL", 6);
  sent.Priority = 6;
  ASSERT_EQ(put(h, o, "across", 0, &sent), kOk);
  ASSERT_EQ(run_channel(), 0);
  KXHCONN h2 = connect_ok("QM2");
  auto got = drain(h2, "TARGET");
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].data, "across");
  // The descriptor arrives as the sender's put left it: the message keeps its identifiers and the
  // name of the application that put it, not those of the channel.
  EXPECT_EQ(std::memcmp(got[0].md.MsgId, sent.MsgId, 24), 0);
  EXPECT_EQ(std::memcmp(got[0].md.CorrelId, sent.CorrelId, 24), 0);
  EXPECT_EQ(std::memcmp(got[0].md.PutApplName, sent.PutApplName, 28), 0);
  EXPECT_EQ(std::string(got[0].md.Format, 8), KXFMT_STRING);
  EXPECT_EQ(got[0].md.Priority, 6);
  EXPECT_EQ(depth(h, "QM2"), 0);
}

TEST_P(ChannelTest, UndeliverableMessageGoesToTheDeadLetterQueueWithItsReason) {
  alter_qmgr([](QmgrDefinition& d) { d.set(QmgrInt::kChannelEvent, KXEVR_ENABLED); });
  KXHCONN h = connect_ok();
  put_remote(h, "TO.NOWHERE", 1, "lost ");
  // Put after the undeliverable message, so its arrival shows that the channel carried on past the
  // failure.
  put_remote(h, "TO.TARGET", 1, "found ");
  ASSERT_EQ(run_channel(), 0);
  KXHCONN h2 = connect_ok("QM2");
  EXPECT_EQ(drain(h2, "TARGET").size(), 1u);
  auto dead = drain(h2, std::string(kDeadLetterQueue));
  ASSERT_EQ(dead.size(), 1u);
  EXPECT_EQ(std::string(dead[0].md.Format, 8), KXFMT_DEAD_LETTER_HEADER);
  // The dead letter is a header followed by the untouched body, here the 6 bytes of "lost 0".
  ASSERT_EQ(dead[0].data.size(), sizeof(KXDLH) + 6);
  KXDLH dlh;
  // Copied out because the bytes of a string need not be aligned for the structure.
  std::memcpy(&dlh, dead[0].data.data(), sizeof dlh);
  EXPECT_EQ(std::string(dlh.Structid, 4), "DLH ");
  EXPECT_EQ(dlh.Reason, KXRC_UNKNOWN_OBJECT_NAME);
  EXPECT_EQ(name_from_field(dlh.DestQName, 48), "NO.SUCH.QUEUE");
  EXPECT_EQ(name_from_field(dlh.DestQMgrName, 48), "QM2");
  EXPECT_EQ(dlh.PutApplType, KXAT_QMGR);
  EXPECT_EQ(dead[0].data.substr(sizeof(KXDLH)), "lost 0");
  // The sending side reported the channel's start and its normal stop.
  auto events = drain(h, std::string(kChannelEventQueue));
  ASSERT_EQ(events.size(), 2u);
  KXCFH first, second;
  std::memcpy(&first, events[0].data.data(), sizeof first);
  std::memcpy(&second, events[1].data.data(), sizeof second);
  EXPECT_EQ(first.Command, KXCMD_CHANNEL_EVENT);
  EXPECT_EQ(first.Reason, KXRC_CHANNEL_STARTED);
  EXPECT_EQ(second.Reason, KXRC_CHANNEL_STOPPED);
}

TEST_P(ChannelTest, WithoutADeadLetterQueueTheChannelStopsAndKeepsTheMessage) {
  // An empty name leaves QM2 without a dead-letter queue, so an undeliverable message has nowhere
  // to go.
  alter_qmgr([](QmgrDefinition& d) { d.set_text(QmgrText::kDeadLetterQueue, ""); }, "QM2");
  KXHCONN h = connect_ok();
  put_remote(h, "TO.TARGET", 3, "before ");
  put_remote(h, "TO.NOWHERE", 1, "stuck ");
  // A batch size of 10 puts all four messages in one batch, so the one that fails takes the three
  // deliverable ones back with it.
  EXPECT_EQ(run_channel({"--batch", "10"}), 1);
  // The whole batch stays: nothing half-delivered.
  EXPECT_EQ(depth(h, "QM2"), 4);
  KXHCONN h2 = connect_ok("QM2");
  EXPECT_EQ(depth(h2, "TARGET"), 0);
  // Once the destination exists, a new run delivers everything.
  define("NO.SUCH.QUEUE", {}, {}, "QM2");
  EXPECT_EQ(run_channel(), 0);
  EXPECT_EQ(depth(h2, "TARGET"), 3);
  EXPECT_EQ(depth(h2, "NO.SUCH.QUEUE"), 1);
  EXPECT_EQ(depth(h, "QM2"), 0);
}

// The window the batch record is there for: the receiving side committed a
// batch, the sending side did not (the channel died in between), so the
// batch is both delivered and back on the transmission queue.
TEST_P(ChannelTest, BatchCommittedOnlyOnTheReceivingSideIsNotDeliveredAgain) {
  KXHCONN h = connect_ok();
  put_remote(h, "TO.TARGET", 3, "in doubt ");
  {
    // The test plays the channel itself, with an endpoint on each side, because the moment between
    // the two commits could not be hit reliably from outside.
    std::unique_ptr<ChannelEndpoint> source, dest;
    ASSERT_FALSE(ChannelEndpoint::connect("QM1", &source).failed());
    ASSERT_FALSE(ChannelEndpoint::connect("QM2", &dest).failed());
    KXOD od;
    kx_init_od(&od);
    pad_into_field(od.ObjectName, 48, "QM2");
    KXHOBJ xmit = 0;
    ASSERT_FALSE(source->connection().open(&od, KXOO_INPUT_SHARED, &xmit).failed());
    kx_init_od(&od);
    pad_into_field(od.ObjectName, 48, "TARGET");
    KXHOBJ target = 0;
    // Setting all context lets the put keep the original descriptor and not fill in its own.
    ASSERT_FALSE(
        dest->connection().open(&od, KXOO_OUTPUT | KXOO_SET_ALL_CONTEXT, &target).failed());
    std::vector<std::int64_t> seqs;
    for (int i = 0; i < 3; ++i) {
      KXMD md;
      std::vector<std::uint8_t> data;
      std::int64_t seq = 0;
      ASSERT_FALSE(source->get_for_channel(xmit, &md, &data, &seq, {}).failed());
      KXXQH x;
      // A message on the transmission queue begins with a header that carries the original
      // descriptor; the body proper starts right after it.
      std::memcpy(&x, data.data(), sizeof x);
      KXPMO pmo;
      kx_init_pmo(&pmo);
      pmo.Options = KXPMO_SYNCPOINT | KXPMO_SET_ALL_CONTEXT;
      std::span<const std::uint8_t> body(data);
      ASSERT_FALSE(
          dest->connection().put(target, &x.MsgDesc, &pmo, body.subspan(sizeof x)).failed());
      seqs.push_back(seq);
    }
    // The sequence numbers are recorded before the receiving side commits, so the record and the
    // three messages become permanent together. Recorded after the commit, a crash in between
    // would leave delivered messages that nothing marks as such.
    ASSERT_FALSE(dest->record_channel_batch("QM1/QM2", seqs).failed());
    ASSERT_FALSE(dest->connection().commit().failed());
    ASSERT_FALSE(source->connection().backout().failed());  // the sending side's commit is lost
    dest->connection().disconnect();
    source->connection().disconnect();
  }
  EXPECT_EQ(depth(h, "QM2"), 3);
  ASSERT_EQ(run_channel(), 0);
  EXPECT_EQ(depth(h, "QM2"), 0);
  KXHCONN h2 = connect_ok("QM2");
  // Still 3 and not 6: the run emptied the transmission queue without putting the messages again.
  EXPECT_EQ(depth(h2, "TARGET"), 3);
  bool said = false;
  // The counts alone do not show why nothing was repeated; the log line confirms that the channel
  // recognized all three.
  for (const auto& line : read_lines(home_ + "/channel.log"))
    said = said || line.find("removed 3 already delivered") != std::string::npos;
  EXPECT_TRUE(said);
}

// The channel is killed at random moments, again and again, while it moves
// a few hundred messages in small batches; in the end every message has
// arrived exactly once.
TEST_P(ChannelTest, KilledAtRandomMomentsEveryMessageArrivesExactlyOnce) {
  const int kMessages = 1000;
  KXHCONN h = connect_ok();
  put_remote(h, "TO.TARGET", kMessages, "msg ");
  // The fixed seed repeats the sequence of batch sizes and pauses; where exactly a kill lands
  // still depends on timing.
  std::mt19937 rng(20240607);
  int kills = 0;
  for (int round = 0; round < 200; ++round) {
    // Batches of 1 to 7 messages, each run left alone for 2 to 41 milliseconds.
    pid_t pid = spawn_channel({"--batch", std::to_string(1 + rng() % 7)});
    std::this_thread::sleep_for(std::chrono::milliseconds(2 + rng() % 40));
    int status = 0;
    // With WNOHANG this gives 0 while the channel is still running. If it ended by itself, that
    // must have been a success, and no more rounds are needed.
    if (waitpid(pid, &status, WNOHANG) == pid) {
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the channel failed";
      break;
    }
    kill(pid, SIGKILL);
    // Waits until the killed process is really gone before the next one starts, as two runners at
    // once would be refused.
    waitpid(pid, &status, 0);
    ++kills;
  }
  // Finishes undisturbed whatever the last kill left behind.
  ASSERT_EQ(run_channel(), 0);
  EXPECT_GT(kills, 3) << "the channel was hardly interrupted";
  KXHCONN h2 = connect_ok("QM2");
  std::map<std::string, int> seen;
  for (const Got& g : drain(h2, "TARGET")) ++seen[g.data];
  // The number of distinct bodies reveals a lost message, the count of each body a repeated one.
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(kMessages));
  for (const auto& [data, count] : seen) EXPECT_EQ(count, 1) << data;
  EXPECT_EQ(depth(h, "QM2"), 0);
  EXPECT_EQ(depth(h2, std::string(kDeadLetterQueue)), 0);
}

TEST_P(ChannelTest, OneRunnerAtATime) {
  // The wait option keeps the first runner alive on an empty queue long enough for the second to
  // meet it.
  pid_t first = spawn_channel({"--wait", "3"});
  // The first runner claims the channel before it opens the transmission
  // queue for input.
  KXHCONN h = connect_ok();
  ASSERT_TRUE(eventually([&] { return open_input_count(h, "QM2") > 0; }));
  EXPECT_EQ(run_channel(), 1);
  int status = 0;
  waitpid(first, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  bool refused = false;
  for (const auto& line : read_lines(home_ + "/channel.log"))
    refused = refused || line.find("being run by another process") != std::string::npos;
  EXPECT_TRUE(refused);
}

TEST_P(ChannelTest, AStopSignalEndsAWaitingChannelCleanly) {
  KXHCONN h = connect_ok();
  for (int signal_number : {SIGINT, SIGTERM}) {
    pid_t channel = spawn_channel({"--wait", "20"});
    // The signal is sent only once the channel has its queue open, so it meets a running channel
    // and not one still starting.
    ASSERT_TRUE(eventually([&] { return open_input_count(h, "QM2") > 0; }));
    ASSERT_EQ(kill(channel, signal_number), 0);
    int status = 0;
    waitpid(channel, &status, 0);
    // The channel has to catch the signal and exit by itself, with 130 for SIGINT and 143 for
    // SIGTERM; being killed by the signal would fail WIFEXITED.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + signal_number)
        << "status " << status;
    // It let go of the channel: the next run is not refused.
    EXPECT_EQ(run_channel(), 0);
  }
  bool said = false;
  for (const auto& line : read_lines(home_ + "/channel.log"))
    said = said || line.find("stopped by SIGTERM") != std::string::npos;
  EXPECT_TRUE(said);
}

// Channels also join an embedded queue manager to one in the database.
INSTANTIATE_TEST_SUITE_P(Store, ChannelTest,
                         ::testing::Values("sqlite", "postgresql", "sqlite+postgresql"),
                         store_name);

}  // namespace
}  // namespace kxqm::test
