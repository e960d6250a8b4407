// bench_engine.h: the queue manager's side of the benchmarks: messages per
// second through the ten calls, whatever store the queue manager has.
#pragma once

#include <chrono>
#include <string>

namespace kxqm::bench {

using Clock = std::chrono::steady_clock;

// Messages per unit of work in the cases that use units of work.
constexpr int kUnit = 10;

// The queue every case works on, and the one kept deep for the deep rows.
constexpr const char* kBenchQueue = "BENCH.Q";
constexpr const char* kDeepQueue = "BENCH.DEEP";

// One put-then-get case.
struct Case {
  int size;
  bool persistent;
  bool unit_of_work;
};

// Ends the program with a message when ok is false.
void check(bool ok, const char* what);
double seconds_since(Clock::time_point t);

// Puts n messages on queue manager qmgr's queue, then gets them back;
// messages per second.
double engine_rate(const std::string& qmgr, const Case& c, int n,
                   const std::string& queue = kBenchQueue);
// Puts one message at a time and gets it back at once, n times, 100
// bytes, not persistent, outside units of work: the queue keeps the depth
// it had.  With by_correl_id every message carries a correlation
// identifier of its own and the get asks for exactly that one.
double engine_round_trip_rate(const std::string& qmgr, const std::string& queue, int n,
                              bool by_correl_id);
// Puts count messages of size bytes, not persistent, each with a
// correlation identifier of its own, in units of a thousand (not timed).
void fill_queue(const std::string& qmgr, const std::string& queue, int count, int size);
// Puts n persistent messages of size bytes on the bench queue (not timed),
// then lets consumers threads, each with its own connection, get them
// until the queue is empty (under syncpoint with one commit per message,
// or not); messages per second.
double engine_consumers_rate(const std::string& qmgr, int consumers, int n, int size,
                             bool syncpoint);

}  // namespace kxqm::bench
