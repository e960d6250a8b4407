// multiprocess_test.cpp: several processes on one queue manager: competing
// consumers, and processes killed in the middle of their units of work.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <random>
#include <set>
#include <thread>

#include "process_util.h"
#include "qm_fixture.h"

namespace kxqm::test {
namespace {

using MultiProcessTest = QmTest;

TEST_P(MultiProcessTest, CompetingConsumersGetEachMessageExactlyOnce) {
  define("WORK", {{QueueInt::kDeliverySequence, KXMDS_FIFO}, {QueueInt::kMaxDepth, 100000}});
  std::string a_out = home_ + "/a.txt";
  std::string b_out = home_ + "/b.txt";
  Worker a = start_worker({"consume", "QM1", "WORK", a_out});
  Worker b = start_worker({"consume", "QM1", "WORK", b_out});
  Worker p1 = start_worker({"put", "QM1", "WORK", "300", "one-", "50"});
  Worker p2 = start_worker({"put", "QM1", "WORK", "300", "two-", "50"});
  ASSERT_EQ(wait_worker(p1), 0);
  ASSERT_EQ(wait_worker(p2), 0);
  KXHCONN h = connect_ok();
  KXHOBJ out = open_ok(h, "WORK", KXOO_OUTPUT);
  ASSERT_EQ(put(h, out, "STOP"), kOk);
  ASSERT_EQ(put(h, out, "STOP"), kOk);
  ASSERT_EQ(wait_worker(a), 0);
  ASSERT_EQ(wait_worker(b), 0);

  std::multiset<std::string> got;
  auto la = read_lines(a_out);
  auto lb = read_lines(b_out);
  got.insert(la.begin(), la.end());
  got.insert(lb.begin(), lb.end());
  std::set<std::string> expected;
  for (int i = 0; i < 300; ++i) {
    expected.insert("one-" + std::to_string(i));
    expected.insert("two-" + std::to_string(i));
  }
  EXPECT_EQ(got.size(), 600u);
  EXPECT_EQ(std::set<std::string>(got.begin(), got.end()), expected);
  EXPECT_FALSE(la.empty());
  EXPECT_FALSE(lb.empty());
  EXPECT_EQ(depth(h, "WORK"), 0);
}

// A process putting and getting under syncpoint is killed at a random
// moment, several times.  Each unit of work puts 5 messages to OUT and gets
// 3 from IN; afterwards the queues must hold exactly the committed units.
TEST_P(MultiProcessTest, KilledProcessLosesOnlyItsUncommittedWork) {
  define("OUT", {{QueueInt::kMaxDepth, 100000}, {QueueInt::kDefPersistence, KXPER_PERSISTENT}});
  define("IN", {{QueueInt::kMaxDepth, 100000}});
  KXHCONN h = connect_ok();
  KXHOBJ in_out = open_ok(h, "IN", KXOO_OUTPUT);
  const int kStock = 6000;
  for (int i = 0; i < kStock; ++i) ASSERT_EQ(put(h, in_out, "stock " + std::to_string(i)), kOk);

  std::mt19937 rng(12345);
  std::string log = home_ + "/churn.log";
  int committed_before = 0;
  for (int round = 0; round < 4; ++round) {
    Worker w = start_worker({"churn", "QM1", "OUT", "IN", log});
    // Let it commit at least once, then kill it at a random moment.
    for (int i = 0; i < 3000 && static_cast<int>(read_lines(log).size()) <= committed_before; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(rng() % 200));
    kill_worker(w);
    int logged = static_cast<int>(read_lines(log).size());
    ASSERT_GT(logged, committed_before) << "the worker made no progress";
    committed_before = logged;
  }

  // A new connection recovers what the killed processes left.
  KXHCONN after = connect_ok();
  const KXLONG out_depth = depth(after, "OUT");
  const KXLONG in_depth = depth(after, "IN");
  KXHOBJ out_in = open_ok(after, "OUT", KXOO_INPUT_SHARED | KXOO_BROWSE);
  KXHOBJ in_in = open_ok(after, "IN", KXOO_INPUT_SHARED);
  std::set<std::string> seen;
  int out_count = 0;
  for (;;) {
    Got g = get(after, out_in, 0, 4096);
    if (g.codes.reason == KXRC_NO_MSG_AVAILABLE) break;
    ASSERT_EQ(g.codes, kOk);
    ASSERT_TRUE(seen.insert(g.data).second) << "duplicate " << g.data.substr(0, 30);
    // "proc P batch B item I " followed by 200 + 37*I copies of one letter.
    int pid = -1, batch = -1, item = -1, consumed = 0;
    ASSERT_EQ(
        std::sscanf(g.data.c_str(), "proc %d batch %d item %d %n", &pid, &batch, &item, &consumed),
        3);
    std::string body = g.data.substr(static_cast<std::size_t>(consumed));
    ASSERT_EQ(body, std::string(200 + item * 37, static_cast<char>('a' + item)))
        << "damaged message";
    ++out_count;
  }
  int in_left = 0;
  while (get(after, in_in, 0, 4096).codes == kOk) ++in_left;
  // The depth counters agree with what was there to get.
  EXPECT_EQ(out_depth, out_count);
  EXPECT_EQ(in_depth, in_left);
  // Every committed unit of work put 5 and took 3; nothing else survived.
  ASSERT_EQ(out_count % 5, 0);
  int units = out_count / 5;
  EXPECT_EQ(kStock - in_left, 3 * units);
  // The log is written after each commit, so it lags by at most one unit per kill.
  EXPECT_GE(units, committed_before);
  EXPECT_LE(units, committed_before + 4);
}

TEST_P(MultiProcessTest, WaitingGetterReceivesMessagesOfAKilledProcess) {
  KXHCONN h = connect_ok();
  KXHOBJ q = open_ok(h, "Q1", KXOO_OUTPUT | KXOO_INPUT_SHARED);
  ASSERT_EQ(put(h, q, "precious"), kOk);
  Worker w = start_worker({"hold", "QM1", "Q1"});
  ASSERT_EQ(read_line(w, 5000), "held precious");
  EXPECT_EQ(get(h, q).codes, failed(KXRC_NO_MSG_AVAILABLE));
  std::thread killer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    kill_worker(w);
  });
  Got g = get(h, q, KXGMO_WAIT, 100, nullptr, 10000);
  killer.join();
  EXPECT_EQ(g.codes, kOk);
  EXPECT_EQ(g.data, "precious");
  EXPECT_EQ(g.md.BackoutCount, 1);
}

KXQM_ON_EVERY_STORE(MultiProcessTest);

}  // namespace
}  // namespace kxqm::test
