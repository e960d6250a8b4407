// stop_signals.cpp: the handler that notes stop signals in front of the
// program's own (see the header).
#include "engine/stop_signals.h"

#include <signal.h>

#include <atomic>
#include <mutex>

namespace kxqm {

namespace {

static_assert(std::atomic<unsigned>::is_always_lock_free, "counted inside a signal handler");

// Stop signals seen while a handler of ours stood in front.
std::atomic<unsigned> g_stops{0};
static_assert(std::atomic<bool>::is_always_lock_free, "set inside a signal handler");
std::atomic<bool> g_stop_requested{false};

struct Interception {
  int signal;
  bool installed;
  struct sigaction previous;
};

// Guarded by g_mutex; a handler reads an entry's previous action only
// while it is installed, and it is written before the install.
std::mutex g_mutex;
int g_watches = 0;
Interception g_interceptions[] = {{SIGINT, false, {}}, {SIGTERM, false, {}}};

void on_stop_signal(int signal, siginfo_t* info, void* context) {
  g_stops.fetch_add(1, std::memory_order_relaxed);
  for (const Interception& i : g_interceptions) {
    if (i.signal != signal) continue;
    const struct sigaction& p = i.previous;
    if ((p.sa_flags & SA_SIGINFO) != 0) {
      if (p.sa_sigaction != nullptr) p.sa_sigaction(signal, info, context);
    } else if (p.sa_handler != SIG_DFL && p.sa_handler != SIG_IGN) {
      p.sa_handler(signal);
    }
  }
}

bool is_ours(const struct sigaction& action) {
  return (action.sa_flags & SA_SIGINFO) != 0 && action.sa_sigaction == on_stop_signal;
}

void intercept(Interception& i) {
  struct sigaction current {};
  if (sigaction(i.signal, nullptr, &current) != 0 || is_ours(current)) return;
  // Ignored, or left to the default action: nothing for us to pass on.
  if ((current.sa_flags & SA_SIGINFO) == 0 &&
      (current.sa_handler == SIG_DFL || current.sa_handler == SIG_IGN))
    return;
  i.previous = current;
  struct sigaction ours = current;
  ours.sa_sigaction = on_stop_signal;
  ours.sa_flags = (current.sa_flags | SA_SIGINFO) & ~SA_RESETHAND;
  if (sigaction(i.signal, &ours, nullptr) == 0) i.installed = true;
}

void release(Interception& i) {
  if (!i.installed) return;
  i.installed = false;
  struct sigaction current {};
  // A handler the program set meanwhile stays.
  if (sigaction(i.signal, nullptr, &current) == 0 && is_ours(current))
    sigaction(i.signal, &i.previous, nullptr);
}

}  // namespace

StopSignalWatch::StopSignalWatch() {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (g_watches++ == 0) {
    for (Interception& i : g_interceptions) intercept(i);
  }
  start_ = g_stops.load(std::memory_order_relaxed);
}

StopSignalWatch::~StopSignalWatch() {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (--g_watches == 0) {
    for (Interception& i : g_interceptions) release(i);
  }
}

void request_stop() {
  g_stop_requested.store(true, std::memory_order_relaxed);
}

bool StopSignalWatch::stopped() const {
  return g_stop_requested.load(std::memory_order_relaxed) ||
         g_stops.load(std::memory_order_relaxed) != start_;
}

}  // namespace kxqm
