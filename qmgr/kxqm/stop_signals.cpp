// stop_signals.cpp: noting SIGINT and SIGTERM (see the header).
#include "stop_signals.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <thread>

#include "engine/stop_signals.h"

namespace kxqm::tool {

namespace {

volatile std::sig_atomic_t g_signal = 0;

void on_stop_signal(int signal) {
  g_signal = signal;
  // A wait of the queue manager's that begins only after the signal must
  // end at once too.
  request_stop();
}

}  // namespace

void catch_stop_signals() {
  struct sigaction sa {};
  sa.sa_handler = on_stop_signal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
}

int stop_signal() {
  return g_signal;
}

std::string stop_signal_name() {
  return g_signal == SIGINT ? "SIGINT" : "SIGTERM";
}

int stopped_status() {
  return 128 + g_signal;
}

bool sleep_unless_stopped(std::int64_t ms) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (g_signal == 0 && std::chrono::steady_clock::now() < until) {
    const auto left = until - std::chrono::steady_clock::now();
    std::this_thread::sleep_for(
        std::min<std::chrono::steady_clock::duration>(left, std::chrono::milliseconds(50)));
  }
  return g_signal != 0;
}

}  // namespace kxqm::tool
