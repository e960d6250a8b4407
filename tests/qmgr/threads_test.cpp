// threads_test.cpp: many threads of one process, each with its own
// connection, working one queue at the same time.
#include <mutex>
#include <set>
#include <thread>

#include "qm_fixture.h"

namespace kxqm::test {
namespace {

using ThreadsTest = QmTest;

// Three consumers start first and wait, then three producers put 150 messages each, 450 in all.
// Once the producers are joined, one STOP for each consumer ends the consumers, and only then are
// the results counted.
TEST_P(ThreadsTest, ProducersAndConsumersOnOwnConnectionsDeliverEachMessageOnce) {
  define("SHARED", {{QueueInt::kMaxDepth, 100000}});
  constexpr int kProducers = 3;
  constexpr int kConsumers = 3;
  constexpr int kEach = 150;
  std::mutex mutex;
  // A multiset keeps a message that was delivered twice, so the checks at the end can see it.
  std::multiset<std::string> received;
  std::vector<std::thread> threads;
  for (int c = 0; c < kConsumers; ++c) {
    threads.emplace_back([&, c] {
      KXHCONN h = 0;
      KXLONG cc, reason;
      KXCONN("QM1", &h, &cc, &reason);
      ASSERT_EQ(cc, KXCC_OK);
      KXOD od;
      kx_init_od(&od);
      std::memcpy(od.ObjectName, "SHARED", 6);
      KXHOBJ q = 0;
      KXOPEN(h, &od, KXOO_INPUT_SHARED, &q, &cc, &reason);
      ASSERT_EQ(cc, KXCC_OK);
      for (int i = 0;; ++i) {
        KXMD md;
        kx_init_md(&md);
        KXGMO gmo;
        kx_init_gmo(&gmo);
        // Some consumers back their first attempt out: the message must come again.
        bool back_out = c == 0 && i % 3 == 0;
        gmo.Options = KXGMO_WAIT | KXGMO_SYNCPOINT;
        gmo.WaitInterval = 20000;
        char buffer[64];
        KXLONG length = 0;
        KXGET(h, q, &md, &gmo, sizeof buffer, buffer, &length, &cc, &reason);
        ASSERT_EQ(cc, KXCC_OK) << reason;
        std::string data(buffer, static_cast<std::size_t>(length));
        // A STOP is committed even on a backout turn, so each one ends exactly one consumer.
        if (back_out && data != "STOP") {
          KXBACK(h, &cc, &reason);
          continue;
        }
        // Committed before it is recorded, so received holds only messages whose removal is final.
        KXCMIT(h, &cc, &reason);
        ASSERT_EQ(cc, KXCC_OK);
        if (data == "STOP") break;
        std::lock_guard<std::mutex> lock(mutex);
        received.insert(data);
      }
      KXDISC(&h, &cc, &reason);
    });
  }
  for (int p = 0; p < kProducers; ++p) {
    threads.emplace_back([p] {
      KXHCONN h = 0;
      KXLONG cc, reason;
      KXCONN("QM1", &h, &cc, &reason);
      KXOD od;
      kx_init_od(&od);
      std::memcpy(od.ObjectName, "SHARED", 6);
      KXHOBJ q = 0;
      KXOPEN(h, &od, KXOO_OUTPUT, &q, &cc, &reason);
      for (int i = 0; i < kEach; ++i) {
        // Unique over all producers, such as "2:149" for the last one, so equal texts can only
        // mean a repeated delivery.
        std::string data = std::to_string(p) + ":" + std::to_string(i);
        KXMD md;
        kx_init_md(&md);
        md.Priority = 5;
        KXPMO pmo;
        kx_init_pmo(&pmo);
        // Odd messages go through a unit of their own, committed right after the put; even ones
        // skip the unit. Both kinds of put thus compete on one queue.
        pmo.Options = i % 2 ? KXPMO_SYNCPOINT : KXPMO_NO_SYNCPOINT;
        KXPUT(h, q, &md, &pmo, static_cast<KXLONG>(data.size()), data.data(), &cc, &reason);
        EXPECT_EQ(cc, KXCC_OK);
        if (i % 2) KXCMIT(h, &cc, &reason);
      }
      KXDISC(&h, &cc, &reason);
    });
  }
  // The consumers were added first, so they are threads 0 to 2 and the producers are 3 to 5.
  for (int p = 0; p < kProducers; ++p) threads[kConsumers + p].join();
  // Lowest priority: the consumers meet them only once everything else is gone.
  KXHCONN h = connect_ok();
  KXHOBJ q = open_ok(h, "SHARED", KXOO_OUTPUT);
  for (int c = 0; c < kConsumers; ++c) {
    KXMD md;
    kx_init_md(&md);
    md.Priority = 0;
    ASSERT_EQ(put(h, q, "STOP", 0, &md), kOk);
  }
  for (int c = 0; c < kConsumers; ++c) threads[c].join();
  EXPECT_EQ(received.size(), static_cast<std::size_t>(kProducers * kEach));
  // With 450 received, an equal number of different texts means that none was lost and none came
  // twice. No lock is needed, as all the threads are joined.
  EXPECT_EQ(std::set<std::string>(received.begin(), received.end()).size(), received.size());
  EXPECT_EQ(depth(h, "SHARED"), 0);
}

KXQM_ON_EVERY_STORE(ThreadsTest);

}  // namespace
}  // namespace kxqm::test
