// wait_test.cpp: gets that wait, woken by other threads and processes.
#include <atomic>
#include <chrono>
#include <thread>

#include "process_util.h"
#include "qm_fixture.h"

namespace kxqm::test {
namespace {

using WaitTest = QmTest;
using Clock = std::chrono::steady_clock;

long elapsed_ms(Clock::time_point since) {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

TEST_P(WaitTest, WaitEndsAfterTheIntervalWithoutAMessage) {
  KXHCONN h = connect_ok();
  KXHOBJ in = open_ok(h, "Q1", KXOO_INPUT_SHARED);
  auto start = Clock::now();
  EXPECT_EQ(get(h, in, KXGMO_WAIT, 100, nullptr, 300).codes, failed(KXRC_NO_MSG_AVAILABLE));
  // The bound sits 10 ms under the 300 asked for, as slack for rounding; a get that came back at
  // once would still fail it.
  EXPECT_GE(elapsed_ms(start), 290);
  EXPECT_EQ(get(h, in, KXGMO_WAIT, 100, nullptr, -5).codes, failed(KXRC_WAIT_INTERVAL_ERROR));
}

// A waiter that was not woken would only look again after its two-second
// slice, so a return well within that of the put or commit shows a wake-up.
TEST_P(WaitTest, CommitFromAnotherThreadWakesTheWaiterPromptly) {
  KXHCONN h = connect_ok();
  KXHOBJ in = open_ok(h, "Q1", KXOO_INPUT_SHARED);
  // Counted from the same start as returned_at, so the two can be subtracted; atomic because the
  // producer thread writes it.
  std::atomic<long> committed_at{-1};
  auto start = Clock::now();
  std::thread producer([&] {
    KXHCONN p = 0;
    KXLONG cc, reason;
    KXCONN("QM1", &p, &cc, &reason);
    KXOD od;
    kx_init_od(&od);
    std::memcpy(od.ObjectName, "Q1", 2);
    KXHOBJ o = 0;
    KXOPEN(p, &od, KXOO_OUTPUT, &o, &cc, &reason);
    KXMD md;
    kx_init_md(&md);
    KXPMO pmo;
    kx_init_pmo(&pmo);
    pmo.Options = KXPMO_SYNCPOINT;
    KXPUT(p, o, &md, &pmo, 5, "wake!", &cc, &reason);
    // Gives the main thread time to enter its get while the message is put but not yet committed.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    KXCMIT(p, &cc, &reason);  // only the commit makes it available
    // Taken after KXCMIT returns, so the waiter may already be back by then; the difference
    // checked below is then negative and still passes.
    committed_at = elapsed_ms(start);
    KXDISC(&p, &cc, &reason);
  });
  Got g = get(h, in, KXGMO_WAIT, 100, nullptr, 10000);
  long returned_at = elapsed_ms(start);
  // Joined before an ASSERT can leave the test, since destroying a joinable std::thread ends the
  // process.
  producer.join();
  EXPECT_EQ(g.codes, kOk);
  EXPECT_EQ(g.data, "wake!");
  ASSERT_GE(committed_at.load(), 0);
  EXPECT_LT(returned_at - committed_at.load(), 1000);
}

TEST_P(WaitTest, PutFromAnotherProcessWakesTheWaiterPromptly) {
  KXHCONN h = connect_ok();
  KXHOBJ in = open_ok(h, "Q1", KXOO_INPUT_SHARED);
  Worker w = start_worker({"put", "QM1", "Q1", "1", "from-afar-", "300"});
  ASSERT_EQ(read_line(w, 30000), "ready");  // however long the start took
  auto start = Clock::now();
  Got g = get(h, in, KXGMO_WAIT, 100, nullptr, KXWI_UNLIMITED);
  long waited = elapsed_ms(start);
  EXPECT_EQ(wait_worker(w), 0);
  EXPECT_EQ(g.data, "from-afar-0");
  // 1500 ms stays below the two-second slice, so a waiter that only looked again after its slice
  // would fail.
  EXPECT_LT(waited, 1500);
}

TEST_P(WaitTest, InhibitingGetsEndsAWait) {
  KXHCONN h = connect_ok();
  KXHOBJ in = open_ok(h, "Q1", KXOO_INPUT_SHARED);
  // An ASSERT that fails in here leaves only the lambda; the get below then fails on its reason
  // code.
  std::thread admin([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::unique_ptr<admin::QmgrAdmin> qm;
    ASSERT_TRUE(admin::QmgrAdmin::open("QM1", &qm).ok);
    ASSERT_TRUE(qm->alter_queue("Q1", {{QueueInt::kInhibitGet, 1}}, {}).ok);
  });
  auto start = Clock::now();
  EXPECT_EQ(get(h, in, KXGMO_WAIT, 100, nullptr, 5000).codes, failed(KXRC_GET_INHIBITED));
  EXPECT_LT(elapsed_ms(start), 1500);
  admin.join();
}

TEST_P(WaitTest, SecondCallOnABusyConnectionIsRefused) {
  KXHCONN h = connect_ok();
  KXHOBJ in = open_ok(h, "Q1", KXOO_INPUT_SHARED);
  std::atomic<bool> done{false};
  std::thread waiter([&] {
    get(h, in, KXGMO_WAIT, 100, nullptr, 3000);
    done = true;
  });
  // Until the waiter is inside its call, a commit simply succeeds.
  Codes c = kOk;
  // Tries a commit every 10 ms until one meets the waiting get. If the get ends first, done stops
  // the loop with c still kOk, and the check after it fails instead of the loop running on.
  while (!done && c == kOk) {
    KXCMIT(h, &c.cc, &c.reason);
    if (c == kOk) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(c, failed(KXRC_CALL_IN_PROGRESS));
  waiter.join();
  // With the waiter joined no call is in progress, so the same connection must work again.
  KXCMIT(h, &c.cc, &c.reason);
  EXPECT_EQ(c, kOk);
}

KXQM_ON_EVERY_STORE(WaitTest);

}  // namespace
}  // namespace kxqm::test
