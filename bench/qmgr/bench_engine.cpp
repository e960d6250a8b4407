// bench_engine.cpp: timing puts and gets through the ten calls.
#include "bench_engine.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "kxic.h"

namespace kxqm::bench {

namespace {

// A connection and the one queue opened on it, filled by open_bench_queue and ended by close.
// Copies hold the same handles, so only one copy may be closed.
struct Session {
  KXHCONN h = 0;
  KXHOBJ q = 0;
};

Session open_bench_queue(const std::string& qmgr, const std::string& queue = kBenchQueue) {
  Session s;
  KXLONG cc, reason;
  KXCONN(qmgr.c_str(), &s.h, &cc, &reason);
  check(cc == KXCC_OK, "connect");
  KXOD od;
  kx_init_od(&od);
  // The name is copied without a terminator and cut to the size of the field. For "BENCH.Q" seven
  // bytes are written and the rest stays as kx_init_od left it.
  std::memcpy(od.ObjectName, queue.data(), std::min(queue.size(), sizeof od.ObjectName));
  KXOPEN(s.h, &od, KXOO_OUTPUT | KXOO_INPUT_SHARED, &s.q, &cc, &reason);
  check(cc == KXCC_OK, "open");
  return s;
}

// A correlation identifier of its own for message number i.
void correl_id_for(int i, KXBYTE* id) {
  std::memset(id, 0, 24);
  // The zero fill comes first so that two identifiers differ only in the number: "BENCH" in bytes
  // 0 to 4, zeros up to byte 8, then i in the machine's byte order, then zeros again.
  std::memcpy(id, "BENCH", 5);
  std::memcpy(id + 8, &i, sizeof i);
}

void put_one(const Session& s, const std::string& payload, bool persistent, bool syncpoint,
             const KXBYTE* correl_id = nullptr) {
  KXMD md;
  kx_init_md(&md);
  if (correl_id != nullptr) std::memcpy(md.CorrelId, correl_id, sizeof md.CorrelId);
  md.Persistence = persistent ? KXPER_PERSISTENT : KXPER_NOT_PERSISTENT;
  KXPMO pmo;
  kx_init_pmo(&pmo);
  pmo.Options = syncpoint ? KXPMO_SYNCPOINT : KXPMO_NO_SYNCPOINT;
  KXLONG cc, reason;
  KXPUT(s.h, s.q, &md, &pmo, static_cast<KXLONG>(payload.size()), payload.data(), &cc, &reason);
  check(cc == KXCC_OK, "put");
}

// Gets one message (the one with correl_id, when set); false when there
// is none.
bool get_one(const Session& s, std::vector<char>* buffer, bool syncpoint,
             const KXBYTE* correl_id = nullptr) {
  KXMD md;
  kx_init_md(&md);
  if (correl_id != nullptr) std::memcpy(md.CorrelId, correl_id, sizeof md.CorrelId);
  KXGMO gmo;
  kx_init_gmo(&gmo);
  gmo.Options = syncpoint ? KXGMO_SYNCPOINT : KXGMO_NO_SYNCPOINT;
  KXLONG length = 0, cc, reason;
  KXGET(s.h, s.q, &md, &gmo, static_cast<KXLONG>(buffer->size()), buffer->data(), &length, &cc,
        &reason);
  // An empty queue is the normal end of a consumer's loop, so it is tested before the check that
  // would end the program.
  if (reason == KXRC_NO_MSG_AVAILABLE) return false;
  // The message must fill the buffer exactly, so callers size the buffer to the payload they put.
  // A shorter message ends the program even when the get succeeded.
  check(cc == KXCC_OK && length == static_cast<KXLONG>(buffer->size()), "get");
  return true;
}

void commit(const Session& s) {
  KXLONG cc, reason;
  KXCMIT(s.h, &cc, &reason);
  check(cc == KXCC_OK, "commit");
}

void close(Session& s) {
  KXLONG cc, reason;
  KXDISC(&s.h, &cc, &reason);
}

}  // namespace

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "qmgr_bench: %s failed\n", what);
    std::exit(1);
  }
}

double seconds_since(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

double engine_rate(const std::string& qmgr, const Case& c, int n, const std::string& queue) {
  Session s = open_bench_queue(qmgr, queue);
  std::string payload(static_cast<std::size_t>(c.size), 'p');
  std::vector<char> buffer(static_cast<std::size_t>(c.size));
  auto start = Clock::now();
  for (int i = 0; i < n; ++i) {
    put_one(s, payload, c.persistent, c.unit_of_work);
    // Commits fall after i = 9, 19, 29 with kUnit at 10. There is no commit for a part unit, so n
    // has to be a multiple of kUnit in the unit-of-work cases, as it is in the get loop below.
    if (c.unit_of_work && (i + 1) % kUnit == 0) commit(s);
  }
  for (int i = 0; i < n; ++i) {
    check(get_one(s, &buffer, c.unit_of_work), "get (queue empty)");
    if (c.unit_of_work && (i + 1) % kUnit == 0) commit(s);
  }
  // A message counts once for its put and its get together. The rate is taken before the
  // disconnect, which is therefore not timed.
  double rate = n / seconds_since(start);
  close(s);
  return rate;
}

double engine_round_trip_rate(const std::string& qmgr, const std::string& queue, int n,
                              bool by_correl_id) {
  Session s = open_bench_queue(qmgr, queue);
  std::string payload(100, 'p');
  std::vector<char> buffer(100);
  KXBYTE id[24];
  auto start = Clock::now();
  for (int i = 0; i < n; ++i) {
    // Numbers apart from those fill_queue gives.
    correl_id_for(-1 - i, id);
    // Without by_correl_id the get names no message and may return one that was on the queue
    // before. The depth still holds, but those messages must also be 100 bytes long, or get_one
    // ends the program.
    put_one(s, payload, false, false, by_correl_id ? id : nullptr);
    check(get_one(s, &buffer, false, by_correl_id ? id : nullptr), "round trip get");
  }
  double rate = n / seconds_since(start);
  close(s);
  return rate;
}

void fill_queue(const std::string& qmgr, const std::string& queue, int count, int size) {
  Session s = open_bench_queue(qmgr, queue);
  std::string payload(static_cast<std::size_t>(size), 'd');
  KXBYTE id[24];
  for (int i = 0; i < count; ++i) {
    correl_id_for(i, id);
    put_one(s, payload, false, true, id);
    // The second condition commits the remainder: a count of 2500 commits after i = 999, 1999 and
    // 2499.
    if ((i + 1) % 1000 == 0 || i + 1 == count) commit(s);
  }
  close(s);
}

double engine_consumers_rate(const std::string& qmgr, int consumers, int n, int size,
                             bool syncpoint) {
  {
    Session s = open_bench_queue(qmgr);
    std::string payload(static_cast<std::size_t>(size), 'p');
    for (int i = 0; i < n; ++i) {
      put_one(s, payload, true, true);
      if ((i + 1) % 100 == 0 || i + 1 == n) commit(s);
    }
    close(s);
  }
  // These three form a starting gate. Each consumer connects, raises ready and spins on go, so
  // connecting is left out of the timing and the consumers start together.
  std::atomic<int> ready{0};
  std::atomic<bool> go{false};
  std::atomic<int> got{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < consumers; ++t) {
    threads.emplace_back([&] {
      Session s = open_bench_queue(qmgr);
      std::vector<char> buffer(static_cast<std::size_t>(size));
      ++ready;
      while (!go) std::this_thread::yield();
      while (get_one(s, &buffer, syncpoint)) {
        if (syncpoint) commit(s);
        ++got;
      }
      close(s);
    });
  }
  while (ready < consumers) std::this_thread::yield();
  // The clock is read before go is set, so no get can happen ahead of it. The time runs until the
  // last thread is joined, which takes in each consumer's final empty get and its disconnect.
  auto start = Clock::now();
  go = true;
  for (auto& t : threads) t.join();
  double rate = got / seconds_since(start);
  // The count matches only if the queue was empty before the fill, since a leftover message would
  // be got and counted too.
  check(got == n, "every message got once");
  return rate;
}

}  // namespace kxqm::bench
