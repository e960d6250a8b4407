// bench_engine.h: the queue manager's side of the benchmarks: messages per
// second through the ten calls, whatever store the queue manager has.
#pragma once

#include <chrono>
#include <string>

namespace kxqm::bench {

using Clock = std::chrono::steady_clock;

// Messages per unit of work in the cases that use units of work.
constexpr int kUnit = 10;

// One put-then-get case.
struct Case {
  int size;
  bool persistent;
  bool unit_of_work;
};

// Ends the program with a message when ok is false.
void check(bool ok, const char* what);
double seconds_since(Clock::time_point t);

// Puts n messages on queue manager qmgr's queue BENCH.Q, then gets them
// back; messages per second.
double engine_rate(const std::string& qmgr, const Case& c, int n);
// Puts n persistent messages of size bytes on BENCH.Q (not timed), then
// lets consumers threads, each with its own connection, get them until
// the queue is empty (under syncpoint with one commit per message, or
// not); messages per second.
double engine_consumers_rate(const std::string& qmgr, int consumers, int n, int size,
                             bool syncpoint);

}  // namespace kxqm::bench
